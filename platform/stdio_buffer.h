// An output stream over a C stdio stream that keeps nothing back itself:
// each character and run of characters goes straight to the stdio stream,
// and a flush of the std::ostream flushes it, as under std::cout and
// std::cerr.
#pragma once

#include <cstdio>
#include <streambuf>

class StdioOutBuffer : public std::streambuf {
  public:
    explicit StdioOutBuffer(std::FILE* file) : file_(file) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return std::fflush(file_) == 0 ? traits_type::not_eof(c) : traits_type::eof();
        return std::putc(c, file_);
    }
    std::streamsize xsputn(const char_type* text, std::streamsize count) override {
        return static_cast<std::streamsize>(
            std::fwrite(text, 1, static_cast<std::size_t>(count), file_));
    }
    int sync() override { return std::fflush(file_); }

  private:
    std::FILE* file_;
};
