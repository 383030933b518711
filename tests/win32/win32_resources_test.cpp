// What morvane.exe carries, read from the built exe under Wine: its icon in every size that
// Windows shows, and its version resource and manifest, which name the copyright and one version.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "win32/win32_controls.h"

namespace morvane {
namespace {

// The built exe, its path as Wine's drive Z: has it.
std::wstring ExePath() {
    // The adjacent literals join into one wide string, so MORVANE_EXE must be a string literal
    // holding an absolute path: /b/morvane.exe becomes Z:\b\morvane.exe.
    std::wstring path = L"Z:" MORVANE_EXE;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// gtest builds a new fixture for each test, so each one loads the exe for itself. The load happens
// in a member initialiser, and SetUp turns a failed load into a test failure before the body runs.
class Win32Resources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(exe, nullptr) << "cannot load the built morvane.exe"; }
    void TearDown() override {
        if (exe) FreeLibrary(exe);
    }
    // The view points into the loaded module and holds only until TearDown frees it. It is empty
    // when the exe has no resource of this type with id 1.
    std::string_view resource(const wchar_t* type) const {
        HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), type);
        if (!found) return {};
        return {static_cast<const char*>(LockResource(LoadResource(exe, found))),
                SizeofResource(exe, found)};
    }

    // Loaded as data, the exe's code does not run; only its resources can be read.
    HMODULE exe = LoadLibraryExW(ExePath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
};

#pragma pack(push, 2)
// Packing to 2 bytes keeps an entry at 14 bytes, as it lies in the resource; default alignment
// would pad it to 16 and misplace each entry after the first.
struct IconGroupEntry {
    BYTE width;  // 0 for 256
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitsPerPixel;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(Win32Resources, TheIconHasEverySizeThatWindowsShows) {
    const std::string_view group = resource(RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    // The group starts with three WORDs, 6 bytes in all, and the third is the number of entries.
    const auto count = *reinterpret_cast<const WORD*>(group.data() + 4);
    // Six entries need 6 + 6 * 14 = 90 bytes. An exact match also keeps the loop below inside the
    // resource.
    ASSERT_EQ(group.size(), 6u + count * sizeof(IconGroupEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const auto* entry =
            reinterpret_cast<const IconGroupEntry*>(group.data() + 6 + i * sizeof(IconGroupEntry));
        const int size = entry->width ? entry->width : 256;
        EXPECT_EQ(entry->height ? entry->height : 256, size);
        EXPECT_EQ(entry->bitsPerPixel, 32) << size;
        sizes.insert(size);
    }
    // Sets are compared whole, so an additional size fails just as a missing one does.
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 48, 256}));
    for (const int size : sizes) {
        // Each image, kept as PNG, loads at its own size.
        HICON icon = static_cast<HICON>(
            LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr) << size;
        EXPECT_EQ(testing::IconWidth(icon), size);
        DestroyIcon(icon);
    }
}

TEST_F(Win32Resources, TheVersionResourceAndTheManifestNameTheCopyrightAndOneVersion) {
    const std::wstring path = ExePath();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // The pointer that VerQueryValueW gives lies inside block, so the text is copied out. A
    // missing name gives an empty string, which then fails the comparison.
    const auto text = [&](const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        // The middle part is the language and code page in hex; the strings are found only under
        // the same pair in the resource.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        const bool found = VerQueryValueW(block.data(), query.c_str(), &value, &length);
        return found && length ? std::wstring(static_cast<const wchar_t*>(value)) : std::wstring();
    };
    EXPECT_EQ(text(L"LegalCopyright"), L"Copyright (c) 2026 The Morvane developers");
    const std::wstring version = L"" MORVANE_VERSION;
    EXPECT_EQ(text(L"FileVersion"), version);
    EXPECT_EQ(text(L"ProductVersion"), version);
    EXPECT_EQ(text(L"ProductName"), L"Morvane");

    const std::string_view manifest = resource(RT_MANIFEST);
    const std::size_t at = manifest.find("<assemblyIdentity type=\"win32\" name=\"Morvane\"");
    ASSERT_NE(at, std::string_view::npos);
    // Cut down to this one element, so that a version attribute elsewhere in the manifest cannot
    // satisfy the check.
    const std::string_view identity = manifest.substr(at, manifest.find("/>", at) - at);
    // An assembly version has four parts, so a MORVANE_VERSION of 1.2.3 is expected here as
    // 1.2.3.0.
    EXPECT_NE(identity.find("version=\"" MORVANE_VERSION ".0\""), std::string_view::npos)
        << "the assembly's version is the exe's: " << identity;
}

}  // namespace
}  // namespace morvane
