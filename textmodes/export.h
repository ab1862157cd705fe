// --export: the whole save file as one JSON document, every game with its
// fields by name, the labels the screens give their values, and its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "savedata/save_image.h"
#include "textmodes/export_plan.h"
#include "textmodes/label_cache.h"
#include "textmodes/source_record.h"

// The export of one image after another, as --export of many files writes
// them: the plan of the document is made once, and the labels are kept
// from one document to the next.
class Exporter {
  public:
    // `compact`: each document on one line (without a newline); else with
    // two blanks per level and a newline at its end.
    explicit Exporter(bool compact);
    // The document of `image`; with `source`, the record of the file it was
    // taken from, at the top level as "source": {"length": N, "sha256":
    // "...", "name": "..."} (the name where the record has one). Valid
    // until the next call.
    std::string_view document(const SaveImage& image,
                              const std::optional<SourceRecord>& source = std::nullopt);

  private:
    // Room for `count` more bytes at `at_`; inline, as it comes before each
    // value.
    char* room(std::size_t count) {
        if (out_.size() - at_ < count) grow(count);
        return out_.data() + at_;
    }
    void grow(std::size_t count);

    const ExportPlan& plan_;
    LabelCache labels_;
    std::string head_;
    // Kept at its size from one document to the next, so that its room is
    // not filled again for each.
    std::string out_;
    std::size_t at_ = 0;
};

// The export document of an image, as an Exporter writes it.
std::string exportDocument(const SaveImage& image,
                           const std::optional<SourceRecord>& source = std::nullopt,
                           bool compact = false);
