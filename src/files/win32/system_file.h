// The Win32 half's own view of the contract: the open file as a handle, and a path's text as the
// system spells it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "files/file_primitives.h"
#include "files/native_path.h"

namespace morvane::files::win32 {

// An open handle as the file layer's primitives take it, and back.
inline SystemFile AsSystemFile(HANDLE file) { return reinterpret_cast<SystemFile>(file); }
inline HANDLE AsHandle(SystemFile file) { return reinterpret_cast<HANDLE>(file); }

// What a file opened only to be looked at shares: everything.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An open handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        Reset(std::exchange(other.h_, INVALID_HANDLE_VALUE));
        return *this;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || CloseHandle(h) != 0;
    }
    void Reset(HANDLE h) {
        Close();
        h_ = h;
    }

private:
    HANDLE h_;
};

// A scanner or an indexer often holds a file that was just written for a moment, without sharing
// delete access; what it refuses is tried again, backing off, for about a second in all.
inline bool Momentary(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

template <typename Call>
DWORD Retrying(Call call) {
    DWORD error = call();
    for (DWORD wait = 15; Momentary(error) && wait <= 480; wait *= 2) {
        Sleep(wait);
        error = call();
    }
    return error;
}

}  // namespace morvane::files::win32
