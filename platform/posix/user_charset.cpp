/*
 * Sets the locale before asking for its codeset, because nl_langinfo reports the locale in force.
 */
#include "platform/posix/user_charset.h"

#include <langinfo.h>

#include <clocale>
#include <string_view>

bool takeUserCharset() {
    std::setlocale(LC_CTYPE, "");
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}
