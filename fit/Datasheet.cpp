#include "fit/Datasheet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include <toml++/toml.h>

#include "fit/EngineeringText.h"

namespace qimfit {

namespace {

// One kind of point: its table name in the file, its condition keys (all
// required unless a default is given) and its default test current.
struct Condition {
    std::string_view key;
    double DatasheetPoint::*field;
    std::optional<double> byDefault;
};

struct KindSchema {
    PointKind kind;
    std::string_view table;
    std::vector<Condition> conditions;
};

const std::vector<KindSchema>& Schemas()
{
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

struct RatingKey {
    std::string_view key;
    std::optional<double> Ratings::*field;
    bool temperature;  // may be any value above absolute zero, not only positive
};

const std::vector<RatingKey>& RatingKeys()
{
    static const std::vector<RatingKey> keys{
        {"ic_max", &Ratings::icMax_A, false}, {"pd", &Ratings::pd_W, false},
        {"tj_max", &Ratings::tjMax_degC, true}, {"rth_ja", &Ratings::rthJa_degC_per_W, false},
        {"vceo", &Ratings::vceo_V, false},     {"vcbo", &Ratings::vcbo_V, false},
        {"vebo", &Ratings::vebo_V, false},
    };
    return keys;
}

// A refusal on its way out of the reader.
struct Refusal {
    std::string message;
};

class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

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
        if (!root.contains("type"))
            Refuse({}, "the type is missing (type = \"NPN\" or \"PNP\")");
        if (std::none_of(d.points.begin(), d.points.end(),
                         [](const DatasheetPoint& p) { return p.kind == PointKind::Hfe; }))
            Refuse({}, "no hFE point: at least one [[hfe]] with ic, vce and a min, typ or max is needed");
        // The file's order (a table's keys come sorted).
        std::stable_sort(d.points.begin(), d.points.end(),
                         [](const DatasheetPoint& a, const DatasheetPoint& b) { return a.line < b.line; });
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
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
        if (type == "NPN")
            return Polarity::Npn;
        if (type == "PNP")
            return Polarity::Pnp;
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
        const double v = *node.value<double>();
        if (!std::isfinite(v))
            Refuse(node.source(), "\"" + std::string(key) + "\" must be a finite number");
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

    static std::string FormatNumber(double v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }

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
        for (const auto& [key, value] : AsTable(node, "ratings")) {
            const auto found = std::find_if(RatingKeys().begin(), RatingKeys().end(),
                                            [&](const RatingKey& k) { return k.key == key.str(); });
            if (found == RatingKeys().end())
                Refuse(key.source(), "unknown key \"" + std::string(key.str()) +
                                         "\" in ratings (known: ic_max, pd, tj_max, rth_ja, vceo, vcbo, vebo)");
            r.*(found->field) = ReadNumber(value, key.str(), found->temperature);
        }
        return r;
    }

    // A kind's points: one table ([bvceo]) or an array of tables ([[hfe]]).
    void ReadPoints(const KindSchema& schema, const toml::node& node, std::vector<DatasheetPoint>& out) const
    {
        if (const toml::array* items = node.as_array()) {
            for (const toml::node& item : *items)
                out.push_back(ReadPoint(schema, AsTable(item, schema.table)));
        } else {
            out.push_back(ReadPoint(schema, AsTable(node, schema.table)));
        }
    }

    DatasheetPoint ReadPoint(const KindSchema& schema, const toml::table& table) const
    {
        DatasheetPoint p;
        p.kind = schema.kind;
        p.line = static_cast<int>(table.source().begin.line);
        for (const Condition& c : schema.conditions)
            if (c.byDefault)
                p.*(c.field) = *c.byDefault;
        for (const auto& [key, value] : table) {
            const std::string_view k = key.str();
            if (k == "min" || k == "typ" || k == "max") {
                const double v = ReadNumber(value, k, false);
                (k == "min" ? p.limits.min : k == "typ" ? p.limits.typ : p.limits.max) = v;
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
            p.*(c->field) = ReadNumber(value, k, c->key == "temperature");
        }
        for (const Condition& c : schema.conditions)
            if (!c.byDefault && !table.contains(c.key))
                Refuse(table.source(), std::string(schema.table) + " point without \"" + std::string(c.key) + "\"");
        const Limits& l = p.limits;
        if (!l.min && !l.typ && !l.max)
            Refuse(table.source(), std::string(schema.table) + " point without min, typ or max");
        if ((l.min && l.typ && *l.min > *l.typ) || (l.typ && l.max && *l.typ > *l.max) ||
            (l.min && l.max && *l.min > *l.max))
            Refuse(table.source(), std::string(schema.table) + " point whose limits are not min <= typ <= max");
        return p;
    }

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
    try {
        const toml::table root = toml::parse(text, source);
        result.datasheet = Reader(source).Read(root);
    } catch (const toml::parse_error& e) {
        const auto& at = e.source().begin;
        result.error = source + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                       std::string(e.description());
    } catch (const Refusal& r) {
        result.error = r.message;
    }
    return result;
}

DatasheetRead ReadDatasheet(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DatasheetRead result;
        result.error = path + ": cannot be read";
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    DatasheetRead result = ParseDatasheet(text.str(), path);
    if (result.datasheet && result.datasheet->name.empty()) {
        std::string stem = path.substr(path.find_last_of('/') + 1);
        result.datasheet->name = stem.substr(0, stem.find_last_of('.'));
    }
    return result;
}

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
    default:
        return "V";
    }
}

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
