// Calls into the family's database library. Entry points are looked up by name
// on its handle at every use; each operation reports a missing entry with its
// own numbered error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contract/DatabaseExports.h"
#include "plugin/Errors.h"

namespace qimtra {

// Numeric fields that every stored transistor must have.
inline constexpr int32_t RequiredFields = 43;
// Bytes of the text buffer handed to ReadPCharDB.
inline constexpr int32_t DatabaseTextSize = 255;

// One database operation: LoadDB, then readers or writers, then CloseDB. Every
// step returns false after reporting what went wrong.
class DatabaseSession {
public:
    explicit DatabaseSession(std::u16string_view fileName = DefaultFileName());

    // LoadDB and resize NombresTr; `missing` is reported when the entry is absent.
    bool Load(Erreur missing);
    int32_t Records() const { return records_; }
    int32_t Fields() const { return fields_; }

    // Reads record `record` (from 1) into NombresTr. A record outside the file or
    // with fewer than `required` numeric fields is refused with a report.
    bool ReadNumbers(int32_t record, Erreur missing, int32_t required = RequiredFields);
    // Text field `field` of `record`, at most 126 characters.
    std::optional<std::u16string> ReadText(int32_t record, int32_t field, Erreur missing);
    // Writes NombresTr into `record`.
    bool WriteNumbers(int32_t record, Erreur missing);
    // Adds a record with NombresTr's numbers under `name` and `text`; its number
    // (from 1), or 0 after a report.
    int32_t Append(std::u16string_view name, std::u16string_view text);
    bool Save(Erreur missing);
    bool Close(Erreur missing);

    // The absolute path the library reads and writes for this session's file;
    // empty when the library cannot tell.
    std::u16string Path() const;

    // Checks that `record` exists and has `required` fields, with a report otherwise.
    bool CheckRecord(int32_t record, int32_t required);

    static std::u16string_view DefaultFileName();

    // Sends "<file>: <what>" as an error line.
    void ReportDatabaseError(std::u16string_view what);

private:
    void ReportTooFewFields(int32_t record, int32_t fields, int32_t required);
    // "<file>: <refused>: <the library's reason>", or without the reason when it gives none.
    void ReportRefusal(std::u16string_view refused);
    std::u16string fileName_;
    int32_t records_ = 0;
    int32_t fields_ = 0;
};

}  // namespace qimtra
