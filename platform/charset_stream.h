// A stream of text lines in the user's character set: what is written to it
// goes on to another stream buffer as inCharset gives it. Standard error is
// such a stream in the text modes, since every line on it is text, so that
// no message needs to know the charset.
#pragma once

#include <streambuf>

#include "platform/escape_text.h"

class CharsetStreambuf : public std::streambuf {
  public:
    CharsetStreambuf(std::streambuf& target, Charset charset)
        : target_(target), charset_(charset) {}
    // A byte still held goes out as it is: alone it makes no control.
    ~CharsetStreambuf() override;
    CharsetStreambuf(const CharsetStreambuf&) = delete;
    CharsetStreambuf& operator=(const CharsetStreambuf&) = delete;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    std::streambuf& target_;
    Charset charset_;
    // A 0xC2 at the end of one write, held (across a flush too) until the
    // next byte says whether the two make a C1 control.
    bool heldC2_ = false;
};
