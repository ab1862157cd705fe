// The labels the export writes, kept as JSON text from one document to the
// next: a label is a function of its table, its value and its context
// (labelText), and a collection of save files holds the same few values
// again and again, so most labels are made once per run rather than once
// per value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

class LabelCache {
  public:
    LabelCache();
    // The label of `f` in `slot` as JSON: a quoted text as the export's
    // writer escapes it, or null. Valid until the next call.
    std::string_view json(SlotView slot, const SlotField& f);

  private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    static constexpr std::size_t kLongest = 46;  // a label kept: 44 bytes of text and its quotes
    struct Entry {
        std::uint64_t key = kNone;
        std::uint8_t size = 0;
        char text[kLongest];
    };
    static constexpr int kEntryBits = 10;
    static constexpr std::size_t kEntries = std::size_t{1} << kEntryBits;

    // A fixed number of entries, each replaced by the next label that falls
    // on it: the memory stays the same whatever the files hold.
    std::unique_ptr<std::array<Entry, kEntries>> entries_;
    std::string made_;  // a label made now, as JSON
};
