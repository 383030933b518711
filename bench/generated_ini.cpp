// Generation of IDE-like settings files of a given size and line-ending form.
#include "generated_ini.h"

#include <fstream>
#include <string>

namespace morvane::bench {
namespace {

// Text written with CRLF breaks, put into the file's form.
class FormWriter {
public:
    FormWriter(const std::filesystem::path& path, Form form)
        : out_(path, std::ios::binary | std::ios::trunc), form_(form) {
        if (form_ == Form::Utf16) out_ << "\xFF\xFE";
    }
    // Returns the bytes written in the file's form, which the size limit in WriteGeneratedIni
    // counts on. A CRLF has to lie whole within one call: split over two, its halves would pass
    // through as ordinary characters.
    std::size_t Write(std::string_view crlfText) {
        std::string text;
        for (std::size_t i = 0; i < crlfText.size(); ++i) {
            const bool lineBreak = crlfText.compare(i, 2, "\r\n") == 0;
            if (lineBreak && form_ == Form::Lf) {
                text += '\n';
            } else if (lineBreak && form_ == Form::Cr) {
                text += '\r';
            } else if (lineBreak) {
                text += "\r\n";
            } else {
                text += crlfText[i];
                continue;
            }
            // Steps over the LF of the pair; ordinary characters have already gone on to the next
            // turn.
            ++i;
        }
        if (form_ == Form::Utf16) {
            std::string units;
            // Low byte first, to match the mark at the file's start; the zero high byte is right
            // for ASCII text only.
            for (char c : text) units.append({c, '\0'});
            text = std::move(units);
        }
        out_ << text;
        return text.size();
    }

private:
    std::ofstream out_;
    Form form_;
};

// One header and 64 keys: the 65 lines by which WriteGeneratedOwnSettings counts.
std::string IdeSection(int section) {
    std::string chunk = "[Section" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 64; ++key) {
        chunk += "Key" + std::to_string(key) + "=C:\\CLARION5\\LIBSRC\\value" +
                 std::to_string(key) + "\r\n";
    }
    return chunk;
}

}  // namespace

std::string_view FormName(Form form) {
    switch (form) {
        case Form::Crlf:
            return "CRLF";
        case Form::Lf:
            return "LF";
        case Form::Cr:
            return "CR";
        case Form::Utf16:
            return "UTF-16";
    }
    return {};
}

void WriteGeneratedIni(const std::filesystem::path& path, std::size_t bytes, Form form) {
    const std::string_view tail =
        "[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n[Last]\r\nk=v\r\n";
    // Pieces are measured as CRLF text before they are written, so for LF and CR the check allows
    // one byte too many per line and stops slightly early.
    const std::size_t unit = form == Form::Utf16 ? 2 : 1;
    FormWriter out(path, form);
    std::size_t written = 0;
    int section = 0;
    // Whole sections while they fit, then single keys, so that small files come near their size.
    for (std::string chunk = IdeSection(section);
         written + (chunk.size() + tail.size()) * unit <= bytes; chunk = IdeSection(++section))
        written += out.Write(chunk);
    written += out.Write("[Filler]\r\n");
    for (int key = 0;; ++key) {
        const std::string line = "Key" + std::to_string(key) + "=C:\\CLARION5\\LIBSRC\r\n";
        // Room for the tail is kept at each step, since it follows the last key.
        if (written + (line.size() + tail.size()) * unit > bytes) break;
        written += out.Write(line);
    }
    out.Write(tail);
}

void WriteGeneratedOwnSettings(const std::filesystem::path& path, int entries, int otherLines) {
    FormWriter out(path, Form::Crlf);
    int lines = 0;
    int section = 0;
    // Whole sections only: for 1000000 other lines, 7693 sections give 500045 lines before the own
    // section.
    for (; lines < otherLines / 2; lines += 65) out.Write(IdeSection(section++));
    std::string own = "[__Dont_Touch_Me__]\r\nSectors=" + std::to_string(entries) + "\r\n";
    for (int n = 1; n <= entries; ++n) {
        own += "Sectors_" + std::to_string(n) + "=Family" + std::to_string(n) + ",Item,Type\r\n";
    }
    out.Write(own);
    // Both counters run on, so section names do not repeat; in the same example the total ends at
    // 1000025 lines.
    for (; lines < otherLines; lines += 65) out.Write(IdeSection(section++));
}

}  // namespace morvane::bench
