// The standard library's own throws, as the Windows exe links them: the same exceptions, without
// the reference-counted string machinery that the library's logic_error family carries along.
//
// libstdc++ raises its errors through the std::__throw_* functions of one object file, and that
// file brings std::logic_error and std::runtime_error with their copy-on-write strings, which in
// turn bring std::random_device and a second std::string: a quarter of the 32-bit exe. Defined
// here, the library's file is never linked. The allocation, cast and call errors are thrown as
// they are; the logic and runtime errors, which the program never catches by type (only by `...`,
// around each step of the program frame), as one std::exception whose what() is the library's
// message (unformatted where the library would fill in numbers).
#include <exception>
#include <functional>
#include <new>
#include <typeinfo>

namespace {

class LibraryError final : public std::exception {
public:
    explicit LibraryError(const char* what) : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
void __throw_domain_error(const char* what) { throw LibraryError(what); }
void __throw_invalid_argument(const char* what) { throw LibraryError(what); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_out_of_range(const char* what) { throw LibraryError(what); }
void __throw_out_of_range_fmt(const char* what, ...) { throw LibraryError(what); }
void __throw_runtime_error(const char* what) { throw LibraryError(what); }
void __throw_range_error(const char* what) { throw LibraryError(what); }
void __throw_overflow_error(const char* what) { throw LibraryError(what); }
void __throw_underflow_error(const char* what) { throw LibraryError(what); }

}  // namespace std
