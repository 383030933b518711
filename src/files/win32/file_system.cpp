// Win32 path calls of the file layer: a path's text in the system's UTF-16, where Morvane's own
// files live, what a name means, and the file that a path finally leads to.
#include "files/file_system.h"

#include <windows.h>

#include <optional>
#include <string>

#include "files/file_primitives.h"
#include "files/reasons.h"
#include "files/win32/system_file.h"

namespace morvane::files {
namespace {

// Decodes UTF-8, taking a surrogate code unit's own three-byte sequence as that code unit.
std::optional<std::wstring> Utf16Of(std::string_view utf8) {
    // The smallest code point that needs each number of continuation bytes, so an overlong form is
    // refused: C0 80 decodes to 0, which is below 0x80.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t more = lead < 0x80             ? 0
                                 : (lead & 0xe0) == 0xc0 ? 1
                                 : (lead & 0xf0) == 0xe0 ? 2
                                 : (lead & 0xf8) == 0xf0 ? 3
                                                         : 4;
        // A stray continuation byte or a lead of F8 and above gives 4. The second test refuses a
        // sequence that the end of the text cuts short, so the loop below never reads past it.
        if (more == 4 || utf8.size() - i <= more) return std::nullopt;
        // The shift leaves just the lead's payload bits: 0x1f, 0x0f or 0x07. E2 82 AC starts as 2,
        // becomes 0x82 and ends as 0x20AC.
        char32_t c = more == 0 ? lead : lead & (0x3fu >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3fu);
        }
        // Surrogates are let through on purpose, since FromWide writes an unpaired one as three
        // bytes: ED A0 80 must come back as D800.
        if (c < kLeast[more] || c > 0x10ffff) return std::nullopt;
        // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += more + 1;
    }
    return out;
}

// The path made absolute as the system itself does it (GetFullPathNameW): "." and ".." parts
// gone, "/" turned into "\"; nullopt, with the last error set, when it cannot be.
std::optional<NativePath> FullPathName(std::string_view utf8) {
    const std::wstring wide = Utf16Of(utf8).value_or(std::wstring());
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // On success the length leaves out the terminating null, so it is below the buffer's size;
        // when the buffer is too small it is the size needed, null included. A path of 300 units
        // first gives 301, then 300. It loops because the current directory can change between two
        // calls.
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return std::nullopt;
        if (length < full.size()) {
            full.resize(length);
            return NativePath::FromWide(full);
        }
        full.resize(length);
    }
}

// The path of the file that an open handle is, every link and junction on the way followed, its
// names spelt as the disk has them; nullopt, with the last error set, when the system cannot tell.
std::optional<NativePath> FinalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    // The system gives the long form; the short one where it fits, as every other path is.
    constexpr std::wstring_view kLong = L"\\\\?\\";
    constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\";
    // Measured with the prefix still on; a path of MAX_PATH units or more keeps it, as the plain
    // form could be too long for the system's calls.
    if (path.size() < MAX_PATH) {
        // The UNC prefix is tested first because it begins with the other one: cutting only that
        // would turn \\?\UNC\server\share into UNC\server\share.
        if (path.starts_with(kLongUnc)) {
            path = L"\\\\" + path.substr(kLongUnc.size());
        } else if (path.starts_with(kLong)) {
            path = path.substr(kLong.size());
        }
    }
    return NativePath::FromWide(path);
}

}  // namespace

// Decoded at the first call and kept. Text that does not decode gives an empty string, with no
// error of its own; IsUsableName tells beforehand.
const std::wstring& NativePath::wide() const {
    if (wide_.empty()) wide_ = Utf16Of(text_).value_or(std::wstring());
    return wide_;
}

// The inverse of Utf16Of. A surrogate pair becomes one four-byte sequence and an unpaired
// surrogate its own three bytes, so a name that is not valid UTF-16 still survives the way there
// and back.
NativePath NativePath::FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        const bool paired = c >= 0xd800 && c < 0xdc00 && i + 1 < wide.size() &&
                            static_cast<char16_t>(wide[i + 1]) >= 0xdc00 &&
                            static_cast<char16_t>(wide[i + 1]) < 0xe000;
        if (paired)
            c = 0x10000 + ((c - 0xd800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xdc00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    NativePath path(std::move(out));
    // The units as the system gave them, so wide() need not decode the text again.
    path.wide_ = std::wstring(wide);
    return path;
}

NativePath WindowsDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    // A length above MAX_PATH is the size needed, and the buffer then holds no path.
    return length > 0 && length <= MAX_PATH
               ? NativePath::FromWide(std::wstring_view(buffer, length))
               : NativePath("C:\\Windows");
}

// Only names the folder and does not create it. A LOCALAPPDATA that is unset, empty or too long
// for the buffer falls back to the folder above the Windows directory.
NativePath StateDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
    const NativePath base = length > 0 && length <= MAX_PATH
                                ? NativePath::FromWide(std::wstring_view(buffer, length))
                                : WindowsDirectory().parent();
    return base / "Morvane";
}

// The time must not be negative: -1 would become INFINITE.
void Pause(std::chrono::milliseconds time) { Sleep(static_cast<DWORD>(time.count())); }

// Counts from the system's start, so a change of the wall clock does not move a deadline such as
// ReadSettledFile's.
std::chrono::milliseconds Now() {
    return std::chrono::milliseconds(static_cast<std::int64_t>(GetTickCount64()));
}

// Tells only that the name decodes; an empty name passes, and so do characters that Windows
// forbids in names.
bool IsUsableName(std::string_view name) { return Utf16Of(name).has_value(); }

std::optional<NativePath> AbsolutePath(std::string_view name, std::string& problem) {
    auto absolute = FullPathName(name);
    if (!absolute) {
        problem = "the current directory cannot be found: " + ErrorText(GetLastError());
        return absolute;
    }
    // The system makes a path absolute from the text of the current directory, which may be gone.
    if (GetFileAttributesW(L".") == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Any other failure, such as a denied look, does not prove the directory gone, and the
        // path stands.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            problem = kCurrentDirectoryGone;
            return std::nullopt;
        }
    }
    return absolute;
}

// A link counts by itself, even when its target is gone; a failure of any kind counts as absent.
bool Exists(const NativePath& path) {
    return GetFileAttributesW(path.wide().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Bare names, without the folder. A folder that cannot be listed looks the same as an empty one.
std::vector<std::string> NamesIn(const NativePath& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder / "*").wide().c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name(found.cFileName);
        if (name != L"." && name != L"..") names.push_back(NativePath::FromWide(name).utf8());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Tries the deepest folder first and climbs only while the one above is missing. Failures are not
// reported; the caller meets them when it uses the folder.
void CreateDirectories(const NativePath& folder) {
    const std::wstring& wide = folder.wide();
    if (CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() != ERROR_PATH_NOT_FOUND) return;
    const NativePath above = folder.parent();
    // Ends the recursion at the top, where there is no further parent.
    if (above.empty() || above == folder) return;
    CreateDirectories(above);
    CreateDirectoryW(wide.c_str(), nullptr);
}

// Makes one level only, so the parent must exist. A new folder's entry is flushed through its
// parent, to outlast a crash. Returns 0 or the system's error.
int MakeOwnFolderDurably(const NativePath& folder) {
    const std::wstring& wide = folder.wide();
    if (CreateDirectoryW(wide.c_str(), nullptr)) return FlushFolder(folder.parent());
    // Taken before the next call can overwrite it.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A plain file of that name also gives ERROR_ALREADY_EXISTS, and must stay an error.
    const bool folderThere =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return error == ERROR_ALREADY_EXISTS && folderThere ? 0 : static_cast<int>(error);
}

// The open follows links, so the handle is the final file. A path that cannot be opened, such as
// that of a file not yet made, comes back unchanged, so the result is never nullopt here.
std::optional<NativePath> FileThePathLeadsTo(const NativePath& path) {
    const win32::Handle file(CreateFileW(path.wide().c_str(), FILE_READ_ATTRIBUTES,
                                         win32::kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? FinalPathOf(file.get()).value_or(path) : path;
}

// Leaves the problem text untouched, since the look above always gives a path.
std::optional<NativePath> FileThePathLeadsTo(const NativePath& path, std::string&) {
    return FileThePathLeadsTo(path);
}

}  // namespace morvane::files
