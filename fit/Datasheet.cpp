/*
 * Turns the TOML text of a transistor datasheet into a Datasheet, or into one error message that
 * names the source and, where known, the line and column. ReadDatasheet loads the text and hands
 * it to ParseDatasheet, which parses it and lets a Reader walk the resulting table. Two static
 * tables, Schemas and RatingKeys, decide which keys a point or the ratings may hold, where each
 * value is stored and what is required or bounded. The first problem found throws a Refusal, which
 * ParseDatasheet turns into the error text, so a caller gets no half-read datasheet. The functions
 * at the end give the printed name, unit and conditions of a point, and the duplicate check uses
 * two of them in its message.
 */
#include "fit/Datasheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string_view>

#include "fit/TomlParser.h"

#include "contract/HostTools.h"
#include "fit/EngineeringText.h"
#include "fit/Measures.h"
#include "fit/TomlStandIns.h"
#include "platform/InputFile.h"

namespace qimfit {

namespace {

// One kind of point: its table name in the file, its condition keys (all
// required unless a default is given) and its default test current.
struct Condition {
    std::string_view key;
    // A pointer to member, so that ReadPoint can store a value for any kind of point without a
    // branch per key.
    double DatasheetPoint::*field;
    // Empty means the key must be in the file; ReadPoint refuses a point that lacks it.
    std::optional<double> byDefault;
};

struct KindSchema {
    PointKind kind;
    std::string_view table;
    std::vector<Condition> conditions;
};

// A new kind needs a row here, its name in the list of known keys in Reader::Read, and its cases
// in PointKindName and PointConditions. PointKindUnit falls back to volts for a kind it does not
// list.
const std::vector<KindSchema>& Schemas()
{
    // Built on the first call and unchanged after it, so the pointers FindSchema returns into it
    // stay valid for the rest of the run.
    static const std::vector<KindSchema> schemas{
        {PointKind::Hfe, "hfe", {{"ic", &DatasheetPoint::ic, {}}, {"vce", &DatasheetPoint::vce, {}}}},
        {PointKind::VceSat, "vce_sat", {{"ic", &DatasheetPoint::ic, {}}, {"ib", &DatasheetPoint::ib, {}}}},
        {PointKind::VbeSat, "vbe_sat", {{"ic", &DatasheetPoint::ic, {}}, {"ib", &DatasheetPoint::ib, {}}}},
        {PointKind::VbeOn, "vbe_on", {{"ic", &DatasheetPoint::ic, {}}, {"vce", &DatasheetPoint::vce, {}}}},
        {PointKind::BVceo, "bvceo", {{"ic", &DatasheetPoint::ic, 1e-3}}},
        {PointKind::BVcbo, "bvcbo", {{"ic", &DatasheetPoint::ic, 10e-6}}},
        {PointKind::Icbo, "icbo",
         {{"vcb", &DatasheetPoint::vcb, {}}, {"temperature", &DatasheetPoint::temperature_degC, 25.0}}},
        {PointKind::Cob, "cob", {{"vcb", &DatasheetPoint::vcb, {}}}},
        {PointKind::Cib, "cib", {{"veb", &DatasheetPoint::veb, {}}}},
        {PointKind::Ft, "ft", {{"ic", &DatasheetPoint::ic, {}}, {"vce", &DatasheetPoint::vce, {}}}},
        {PointKind::Hoe, "hoe", {{"ic", &DatasheetPoint::ic, {}}, {"vce", &DatasheetPoint::vce, {}}}},
        {PointKind::EarlyVoltage, "early_voltage",
         {{"ic", &DatasheetPoint::ic, {}}, {"vce", &DatasheetPoint::vce, {}}}},
    };
    return schemas;
}

// One key of the [ratings] table. The field it points to is an optional, so a rating left out of
// the file stays empty rather than zero.
struct RatingKey {
    std::string_view key;
    std::optional<double> Ratings::*field;
    bool temperature;  // may be any value above absolute zero, not only positive
    // Above this no transistor is rated and the test bench draws no curve: a
    // slip of the exponent, refused rather than stored.
    double largest;
    std::string_view unit;
};

const std::vector<RatingKey>& RatingKeys()
{
    static const std::vector<RatingKey> keys{
        {"ic_max", &Ratings::icMax_A, false, QimCurvesLargestIcMaxi, "A"},
        {"pd", &Ratings::pd_W, false, 1e5, "W"},
        {"tj_max", &Ratings::tjMax_degC, true, 1000.0, "degC"},
        {"rth_ja", &Ratings::rthJa_degC_per_W, false, 1e4, "degC/W"},
        {"vceo", &Ratings::vceo_V, false, QimCurvesLargestVceMaxi, "V"},
        {"vcbo", &Ratings::vcbo_V, false, QimCurvesLargestVceMaxi, "V"},
        {"vebo", &Ratings::vebo_V, false, QimCurvesLargestVceMaxi, "V"},
    };
    return keys;
}

// The largest magnitude up to which a double holds every integer.
constexpr int64_t kExactIntegers = int64_t{1} << 53;
// More points than any datasheet gives; the fit's time grows with them.
constexpr size_t kMaxPoints = 1000;

// A refusal on its way out of the reader.
struct Refusal {
    std::string message;
};

// Its one piece of state is the source name that starts each message. The Read methods return
// values or throw, so a reading stops at its first refusal.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Dispatches each top-level key, then makes the checks that need the whole file: a type, an
    // hFE point, the number of points, and duplicates. These cannot run inside the loop, because
    // keys arrive sorted by name and not as written.
    Datasheet Read(const toml::table& root)
    {
        Datasheet d;
        for (const auto& [key, node] : root) {
            const std::string_view k = key.str();
            if (k == "type")
                d.polarity = ReadType(node);
            else if (k == "name")
                d.name = ReadString(node, k);
            else if (k == "text")
                d.text = ReadString(node, k);
            else if (k == "ratings")
                d.ratings = ReadRatings(node);
            else if (const KindSchema* schema = FindSchema(k))
                ReadPoints(*schema, node, d.points);
            else
                Refuse(key.source(), "unknown key \"" + std::string(k) +
                                         "\" (known: type, name, text, hfe, vce_sat, vbe_sat, vbe_on, bvceo, "
                                         "bvcbo, icbo, cob, cib, ft, hoe, early_voltage, ratings)");
        }
        // An empty source region has no line, so Refuse gives the source name alone: something
        // missing has no place to point at.
        if (!root.contains("type"))
            Refuse({}, "the type is missing (type = \"NPN\" or \"PNP\")");
        // This also catches a file without any points, since none_of holds for an empty list.
        if (std::none_of(d.points.begin(), d.points.end(),
                         [](const DatasheetPoint& p) { return p.kind == PointKind::Hfe; }))
            Refuse({}, "no hFE point: at least one [[hfe]] with ic, vce and a min, typ or max is needed");
        // Comes before CheckTwice, which compares each pair: 1000 points make 1000 * 999 / 2 =
        // 499500 comparisons at most.
        if (d.points.size() > kMaxPoints)
            Refuse({}, std::to_string(d.points.size()) + " points: a datasheet gives at most " +
                           std::to_string(kMaxPoints));
        // The file's order (a table's keys come sorted).
        std::stable_sort(d.points.begin(), d.points.end(),
                         [](const DatasheetPoint& a, const DatasheetPoint& b) { return a.line < b.line; });
        // Needs the sorted order, so that the message calls the point nearer the top of the file
        // the first one.
        CheckTwice(d.points);
        return d;
    }

private:
    [[noreturn]] void Refuse(const toml::source_region& where, const std::string& message) const
    {
        std::string at = source_;
        if (where.begin.line > 0)
            at += ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column);
        throw Refusal{at + ": " + message};
    }

    // Null when no kind has this table name; Read then reports an unknown key.
    static const KindSchema* FindSchema(std::string_view table)
    {
        for (const KindSchema& s : Schemas())
            if (s.table == table)
                return &s;
        return nullptr;
    }

    Polarity ReadType(const toml::node& node) const
    {
        std::string type = ReadString(node, "type");
        // Accepts "npn" or "Pnp" as well. The unsigned char parameter matters: toupper is
        // undefined for the negative values that bytes of UTF-8 text can have as plain char.
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
        if (type == "NPN")
            return Polarity::Npn;
        if (type == "PNP")
            return Polarity::Pnp;
        // Reads the node again because `type` is in capitals by now, and the message should quote
        // what the file says.
        Refuse(node.source(), "type \"" + ReadString(node, "type") + "\" is neither NPN nor PNP");
    }

    std::string ReadString(const toml::node& node, std::string_view key) const
    {
        const auto value = node.value<std::string>();
        if (!value)
            Refuse(node.source(), "\"" + std::string(key) + "\" must be a text in quotes");
        return *value;
    }

    // A finite number; positive unless it is a temperature (then above absolute zero).
    double ReadNumber(const toml::node& node, std::string_view key, bool temperature) const
    {
        if (!node.is_number())
            Refuse(node.source(), "\"" + std::string(key) + "\" must be a number");
        // The test is made on the integer itself, before any conversion. 2^53 + 1 =
        // 9007199254740993 would become 9007199254740992 as a double, and afterwards nothing would
        // show the difference.
        if (const auto* whole = node.as_integer()) {
            // An integer beyond 2^53 would arrive as a neighbouring number.
            const int64_t n = whole->get();
            if (n > kExactIntegers || n < -kExactIntegers)
                Refuse(node.source(), "\"" + std::string(key) + "\" = " + std::to_string(n) +
                                          " cannot be held exactly as a number (whole numbers up to 2^53 = " +
                                          std::to_string(kExactIntegers) + " can); give it as a float, with a decimal point or an exponent");
        }
        // The node is a float or an integer within the exact range by now, so the optional holds a
        // value.
        const double v = *node.value<double>();
        // TOML can spell inf and nan. They must go before the range tests below, because a nan
        // compares false with everything and would pass them.
        if (!std::isfinite(v))
            Refuse(node.source(), "\"" + std::string(key) + "\" must be a finite number");
        // Zero is not subnormal, so it goes on to the range tests, which give it a message of its
        // own.
        if (std::fpclassify(v) == FP_SUBNORMAL)
            Refuse(node.source(), "\"" + std::string(key) + "\" = " + FormatNumber(v) +
                                      " is below the smallest normal number (2.2e-308) and cannot be computed with");
        // The lower bound is excluded and the upper one included: -273.15 is refused, 1000 is
        // accepted.
        if (temperature) {
            if (v <= -273.15 || v > 1000.0)
                Refuse(node.source(), "\"" + std::string(key) + "\" = " + FormatNumber(v) +
                                          " degC lies outside -273.15 to 1000 degC");
        } else if (v <= 0.0) {
            Refuse(node.source(), "\"" + std::string(key) + "\" = " + FormatNumber(v) +
                                      (v < 0 ? " is negative" : " is zero") +
                                      ": give every value as a positive magnitude");
        }
        return v;
    }

    // The stream's default of six significant digits keeps messages short: 1234567 prints as
    // 1.23457e+06. It serves messages alone; the stored values are not rounded.
    static std::string FormatNumber(double v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }

    // The reference points into the parsed document, which ParseDatasheet keeps alive until Read
    // has returned.
    const toml::table& AsTable(const toml::node& node, std::string_view what) const
    {
        const toml::table* t = node.as_table();
        if (t == nullptr)
            Refuse(node.source(), "\"" + std::string(what) + "\" must be a table");
        return *t;
    }

    Ratings ReadRatings(const toml::node& node) const
    {
        Ratings r;
        const toml::table& table = AsTable(node, "ratings");
        for (const auto& [key, value] : table) {
            const std::string_view name = key.str();  // clang 14 captures no structured binding
            // The lambda captures `name`, a plain variable, for the reason given above; capturing
            // `key` directly would bring that problem back.
            const auto found = std::find_if(RatingKeys().begin(), RatingKeys().end(),
                                            [&](const RatingKey& k) { return k.key == name; });
            if (found == RatingKeys().end())
                Refuse(key.source(), "unknown key \"" + std::string(key.str()) +
                                         "\" in ratings (known: ic_max, pd, tj_max, rth_ja, vceo, vcbo, vebo)");
            const double v = ReadNumber(value, key.str(), found->temperature);
            if (v > found->largest)
                Refuse(value.source(), "\"" + std::string(key.str()) + "\" = " + FormatNumber(v) + " " +
                                           std::string(found->unit) + " is above " + FormatNumber(found->largest) +
                                           " " + std::string(found->unit) +
                                           ", more than any transistor is rated for: no curve could be drawn with it");
            // A junction limit equal to the ambient is refused too, since the temperature rise
            // would then be zero.
            if (found->field == &Ratings::tjMax_degC && v <= DatasheetTemperature_degC)
                Refuse(value.source(), "\"tj_max\" = " + FormatNumber(v) + " degC must lie above the ambient of " +
                                           FormatNumber(DatasheetTemperature_degC) +
                                           " degC (the thermal resistance is its rise over Pd)");
            r.*(found->field) = v;
        }
        // Waits until the loop is over because it needs both ratings; with one of them missing
        // there is nothing to compare, and equal values pass. The node lookup cannot come back
        // null here, as vceo_V is set from that very key.
        if (r.vceo_V && r.vcbo_V && *r.vceo_V > *r.vcbo_V)
            Refuse(table["vceo"].node()->source(), "\"vceo\" = " + FormatNumber(*r.vceo_V) +
                                                       " V is above \"vcbo\" = " + FormatNumber(*r.vcbo_V) +
                                                       " V: with the base open a transistor breaks down first");
        return r;
    }

    // A kind's points: one table ([bvceo]) or an array of tables ([[hfe]]).
    void ReadPoints(const KindSchema& schema, const toml::node& node, std::vector<DatasheetPoint>& out) const
    {
        // An element that is not a table, as in hfe = [100], is refused by AsTable. An empty array
        // adds no points.
        if (const toml::array* items = node.as_array()) {
            for (const toml::node& item : *items)
                out.push_back(ReadPoint(schema, AsTable(item, schema.table)));
        } else {
            out.push_back(ReadPoint(schema, AsTable(node, schema.table)));
        }
    }

    // Works in a fixed order: defaults first, then the file's values over them, then the check for
    // missing keys, then the limits. Filling in defaults after the loop would overwrite what the
    // file gave.
    DatasheetPoint ReadPoint(const KindSchema& schema, const toml::table& table) const
    {
        DatasheetPoint p;
        p.kind = schema.kind;
        // Read sorts by this line, and CheckTwice quotes it.
        p.line = static_cast<int>(table.source().begin.line);
        for (const Condition& c : schema.conditions)
            if (c.byDefault)
                p.*(c.field) = *c.byDefault;
        for (const auto& [key, value] : table) {
            const std::string_view k = key.str();
            if (k == "min" || k == "typ" || k == "max") {
                const double v = ReadNumber(value, k, false);
                (k == "min" ? p.limits.min : k == "typ" ? p.limits.typ : p.limits.max) = v;
                // The limits belong to all kinds and are not in the schema, so the lookup below
                // would refuse them as unknown.
                continue;
            }
            const auto c = std::find_if(schema.conditions.begin(), schema.conditions.end(),
                                        [&](const Condition& cond) { return cond.key == k; });
            if (c == schema.conditions.end()) {
                std::string known;
                for (const Condition& cond : schema.conditions)
                    known += std::string(cond.key) + ", ";
                Refuse(key.source(), "unknown key \"" + std::string(k) + "\" in " + std::string(schema.table) +
                                         " (known: " + known + "min, typ, max)");
            }
            // The key name picks the range rule: "temperature" may be zero or negative in degC,
            // while other conditions must be positive.
            p.*(c->field) = ReadNumber(value, k, c->key == "temperature");
        }
        // Looks at the table and not at the stored field, which cannot tell a missing key from a
        // given value.
        for (const Condition& c : schema.conditions)
            if (!c.byDefault && !table.contains(c.key))
                Refuse(table.source(), std::string(schema.table) + " point without \"" + std::string(c.key) + "\"");
        const Limits& l = p.limits;
        if (!l.min && !l.typ && !l.max)
            Refuse(table.source(), std::string(schema.table) + " point without min, typ or max");
        // The third comparison matters when typ is absent: min = 200 with max = 100 passes the
        // first two, which both need typ. Equal limits are accepted.
        if ((l.min && l.typ && *l.min > *l.typ) || (l.typ && l.max && *l.typ > *l.max) ||
            (l.min && l.max && *l.min > *l.max))
            Refuse(table.source(), std::string(schema.table) + " point whose limits are not min <= typ <= max");
        return p;
    }

    // Compares kind and conditions but not limits, so one condition cannot carry two sets of
    // limits. Defaults count as given: a bvceo point without ic and another with ic = 1e-3 are
    // duplicates. A vce_sat and a vbe_sat point at the same currents are not, as their kinds
    // differ.
    void CheckTwice(const std::vector<DatasheetPoint>& points) const
    {
        for (size_t a = 0; a < points.size(); ++a)
            for (size_t b = 0; b < a; ++b) {
                const DatasheetPoint& p = points[a];
                const DatasheetPoint& q = points[b];
                if (p.kind == q.kind && p.ic == q.ic && p.ib == q.ib && p.vce == q.vce && p.vcb == q.vcb &&
                    p.veb == q.veb && p.temperature_degC == q.temperature_degC)
                    throw Refusal{source_ + ":" + std::to_string(p.line) + ": " + PointKindName(p.kind) + " at " +
                                  PointConditions(p) + " is given twice (first on line " +
                                  std::to_string(q.line) + ")"};
            }
    }

    std::string source_;
};

}  // namespace

DatasheetRead ParseDatasheet(const std::string& text, const std::string& source)
{
    DatasheetRead result;
    std::string parsed;
    int line = 0, column = 0;
    if (!WithStandIns(text, &parsed, &line, &column)) {
        result.error = source + ":" + std::to_string(line) + ":" + std::to_string(column) +
                       ": a private-use character (U+E000 to U+EBCA) cannot be read in a datasheet";
        return result;
    }
    try {
        const toml::table root = toml::parse(parsed, source);
        // The assignment happens after Read has returned, so a refusal leaves result.datasheet
        // empty and sets the error alone.
        result.datasheet = Reader(source).Read(root);
        result.datasheet->name = WithoutStandIns(result.datasheet->name);
        result.datasheet->text = WithoutStandIns(result.datasheet->text);
    } catch (const toml::parse_error& e) {
        const auto& at = e.source().begin;
        result.error = source + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                       WithoutStandIns(e.description());
    } catch (const Refusal& r) {
        result.error = WithoutStandIns(r.message);
    }
    return result;
}

// Adds to ParseDatasheet the loading and a fallback name. The path "-" stands for standard input.
DatasheetRead ReadDatasheet(const std::string& path)
{
    DatasheetRead result;
    std::string text;
    if (!platform::ReadInputFile(path, DatasheetSizeLimit, &text, &result.error))
        return result;
    const std::string source = path == "-" ? "standard input" : path;
    result = ParseDatasheet(text, source);
    // True both when the name key is missing and when it is an empty text.
    if (result.datasheet && result.datasheet->name.empty()) {
        if (path == "-") {
            result.datasheet.reset();
            result.error = source + ": the datasheet has no name (name = \"...\"), and standard input has no file name to take";
            return result;
        }
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
        // path. "parts/q1.toml" becomes "q1.toml" here and "q1" below; "a.b.toml" loses just its
        // last extension and becomes "a.b".
        std::string stem = path.substr(path.find_last_of('/') + 1);
        result.datasheet->name = stem.substr(0, stem.find_last_of('.'));
    }
    return result;
}

// Returns string literals, so callers need not copy or free them. The switch has no default, which
// lets a compiler warn about a kind that was not added; the "?" is for a value outside the enum.
const char* PointKindName(PointKind kind)
{
    switch (kind) {
    case PointKind::Hfe:
        return "hFE";
    case PointKind::VceSat:
        return "Vce(sat)";
    case PointKind::VbeSat:
        return "Vbe(sat)";
    case PointKind::VbeOn:
        return "Vbe(on)";
    case PointKind::BVceo:
        return "BVceo";
    case PointKind::BVcbo:
        return "BVcbo";
    case PointKind::Icbo:
        return "Icbo";
    case PointKind::Cob:
        return "Cob";
    case PointKind::Cib:
        return "Cib";
    case PointKind::Ft:
        return "fT";
    case PointKind::Hoe:
        return "hoe";
    case PointKind::EarlyVoltage:
        return "VA";
    }
    return "?";
}

const char* PointKindUnit(PointKind kind)
{
    switch (kind) {
    case PointKind::Hfe:
        return "";
    case PointKind::Icbo:
        return "A";
    case PointKind::Cob:
    case PointKind::Cib:
        return "F";
    case PointKind::Ft:
        return "Hz";
    case PointKind::Hoe:
        return "S";
    // The remaining kinds are all voltages: the two saturation voltages, Vbe(on), the two
    // breakdown voltages and VA.
    default:
        return "V";
    }
}

// The cases should print the same conditions that Schemas lists for the kind, or a duplicate
// message would leave out part of what made the two points equal.
std::string PointConditions(const DatasheetPoint& p)
{
    switch (p.kind) {
    case PointKind::Hfe:
    case PointKind::VbeOn:
    case PointKind::Ft:
    case PointKind::Hoe:
    case PointKind::EarlyVoltage:
        return "Ic=" + EngineeringText(p.ic, "A") + " Vce=" + EngineeringText(p.vce, "V");
    case PointKind::VceSat:
    case PointKind::VbeSat:
        return "Ic=" + EngineeringText(p.ic, "A") + " Ib=" + EngineeringText(p.ib, "A");
    case PointKind::BVceo:
    case PointKind::BVcbo:
        return "Ic=" + EngineeringText(p.ic, "A");
    case PointKind::Icbo:
        return "Vcb=" + EngineeringText(p.vcb, "V") + " T=" + EngineeringText(p.temperature_degC, "degC");
    case PointKind::Cob:
        return "Vcb=" + EngineeringText(p.vcb, "V");
    case PointKind::Cib:
        return "Veb=" + EngineeringText(p.veb, "V");
    }
    return "";
}

}  // namespace qimfit
