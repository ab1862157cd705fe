// Compiled by ctest, never built: a NumberField constant of a text's type
// must not compile, and the same constant of a number's type must.
#include "savedata/save_image.h"

#ifdef QUELM_TEXT_AS_NUMBER
constexpr NumberField kField{0, FieldType::Text};
#else
constexpr NumberField kField{0, FieldType::Int16};
#endif

int main() {
    return kField.offset;
}
