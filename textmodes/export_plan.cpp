#include "textmodes/export_plan.h"

#include "textmodes/field_values.h"

namespace {

// Walks the document as the export writes it, with the writer that writes
// every export, and cuts the text it writes at each value's place: so the
// plan's texts are the writer's, for either form.
class PlanBuilder {
  public:
    explicit PlanBuilder(bool pretty) : json_(text_, pretty) { plan_.pretty = pretty; }

    JsonWriter& json() { return json_; }

    // Everything written so far belongs to the head, not to the plan.
    void startHere() { cut_ = json_.size(); }

    // A value's place: the text since the last place goes before it.
    std::size_t place(ExportStep step) {
        json_.valuePlace();
        return mark(step);
    }

    // A step that writes nothing, at the writer's present place.
    std::size_t mark(ExportStep step) {
        step.textAt = static_cast<std::uint32_t>(plan_.texts.size());
        step.textSize = static_cast<std::uint32_t>(json_.size() - cut_);
        plan_.texts.append(text_, cut_, step.textSize);
        cut_ = json_.size();
        plan_.steps.push_back(step);
        return plan_.steps.size() - 1;
    }

    ExportPlan& plan() { return plan_; }

    ExportPlan finish() {
        plan_.last.assign(text_, cut_, json_.size() - cut_);
        plan_.texts.append(ExportPlan::kTextSlack, '\0');
        return std::move(plan_);
    }

  private:
    std::string text_;
    JsonWriter json_;
    std::size_t cut_ = 0;
    ExportPlan plan_;
};

ExportStep stepOf(ExportRead read, int game, const SlotField& f) {
    ExportStep step{};
    step.read = read;
    step.type = f.field->type;
    step.game = static_cast<std::uint8_t>(game);
    step.offset = f.offset;
    step.size = f.field->size;
    step.field = &f;
    return step;
}

// The fields of one record: numbers with their labels, texts with their
// bytes.
void planRecord(PlanBuilder& plan, int game, Record record, int index) {
    JsonWriter& json = plan.json();
    for (const CatalogueField* field : fieldsOf(record)) {
        if (field->type == FieldType::Text) {
            const SlotField& f = slotField(*field, index, 0);
            json.key(field->name);
            plan.place(stepOf(ExportRead::Text, game, f));
            json.key(bytesKey(*field));
            plan.place(stepOf(ExportRead::Hex, game, f));
            continue;
        }
        const bool array = field->count > 1;
        json.key(field->name);
        if (array) json.beginArray();
        for (int element = 0; element < field->count; ++element)
            plan.place(stepOf(ExportRead::Number, game, slotField(*field, index, element)));
        if (array) json.endArray();
        if (field->table == FieldTable::None) continue;
        json.key(labelKey(*field));
        if (array) json.beginArray();
        for (int element = 0; element < field->count; ++element)
            plan.place(stepOf(ExportRead::Label, game, slotField(*field, index, element)));
        if (array) json.endArray();
    }
}

// The roster rows or the navigation entries, each under its index key. The
// navigation table goes up to and including its end marker, as far as the
// game reads it: each entry but the last ends with a TableEnd step, whose
// step after the table is the returned list's.
std::vector<std::size_t> planRecords(PlanBuilder& plan, int game, Record record,
                                     const char* indexKey, int count) {
    JsonWriter& json = plan.json();
    std::vector<std::size_t> tableEnds;
    json.beginArray();
    for (int index = 0; index < count; ++index) {
        json.beginObject();
        json.key(indexKey);
        json.number(index);
        planRecord(plan, game, record, index);
        if (record == Record::Nav && index + 1 < count) {
            ExportStep end{};
            end.read = ExportRead::TableEnd;
            end.game = static_cast<std::uint8_t>(game);
            end.offset = Nav::of(index, Nav::type).offset;
            end.type = Nav::type.type;
            tableEnds.push_back(plan.mark(end));
        }
        json.endObject();
    }
    json.endArray();
    return tableEnds;
}

// After a TableEnd the plan goes on with the text that closes the entry and
// the table: it is the same after every entry, as they all stand at one
// depth, so the text after the last entry serves them all.
void planGame(PlanBuilder& plan, int game) {
    JsonWriter& json = plan.json();
    json.beginObject();
    json.key(kSlotKey);
    json.number(game);
    json.key(kEmptyKey);
    ExportStep empty{};
    empty.read = ExportRead::Empty;
    empty.game = static_cast<std::uint8_t>(game);
    plan.place(empty);
    planRecord(plan, game, Record::Slot, 0);
    json.key(kPilotsKey);
    planRecords(plan, game, Record::Pilot, kRowKey, kRosterRows);
    json.key(kNavPointsKey);
    const std::vector<std::size_t> tableEnds =
        planRecords(plan, game, Record::Nav, kEntryKey, kNavPoints);
    json.key(kSlotBytesKey);
    ExportStep bytes{};
    bytes.read = ExportRead::Hex;
    bytes.game = static_cast<std::uint8_t>(game);
    bytes.size = kSlotSize;
    const std::size_t afterTable = plan.place(bytes);
    for (std::size_t end : tableEnds)
        plan.plan().steps[end].next = static_cast<std::uint32_t>(afterTable);
    json.endObject();
}

}  // namespace

void writeExportHead(JsonWriter& json, const std::optional<SourceRecord>& source) {
    json.beginObject();
    json.key(kFormatKey);
    json.text(kFormat);
    json.key(kVersionKey);
    json.number(kVersion);
    if (!source) return;
    json.key(kSourceKey);
    json.beginObject();
    json.key("length");
    json.number(static_cast<long long>(source->length));
    json.key("sha256");
    json.text(source->sha256);
    if (!source->name.empty()) {
        json.key("name");
        json.text(source->name);
    }
    json.endObject();
}

namespace {

ExportPlan planOf(bool pretty) {
    PlanBuilder plan(pretty);
    JsonWriter& json = plan.json();
    writeExportHead(json, std::nullopt);
    plan.startHere();
    json.key(kGamesKey);
    json.beginArray();
    for (int game = 0; game < kSlotCount; ++game) planGame(plan, game);
    json.endArray();
    json.endObject();
    return plan.finish();
}

}  // namespace

const ExportPlan& exportPlan(bool pretty) {
    // Each made the first time it is asked for: a run exports in one form.
    if (pretty) {
        static const ExportPlan prettyPlan = planOf(true);
        return prettyPlan;
    }
    static const ExportPlan compactPlan = planOf(false);
    return compactPlan;
}
