// Each record of the sample database against its part's datasheet in
// examples/datasheets: at 25 degC every hFE point within its min..max, every
// saturation voltage at most its maximum, BVceo within 10 %, and every other
// point met. A change to the model that breaks a part's datasheet fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fit/EngineeringText.h"
#include "fit/FitFields.h"
#include "fit/Fitter.h"
#include "tests/fit/SampleRecords.h"

using namespace qimfit;
namespace Field = qimtra::Field;

namespace {

struct Part {
    int record;
    const char* name;
};

void PrintTo(const Part& part, std::ostream* out) { *out << part.name; }

class SampleDatasheet : public ::testing::TestWithParam<Part> {};

TEST_P(SampleDatasheet, RecordMeetsItsDatasheet)
{
    const Part part = GetParam();
    ASSERT_EQ(fittest::SampleName(part.record), part.name);  // names and order kept
    const DatasheetRead read =
        ReadDatasheet(fittest::SampleDatasheetPath(part.name));
    ASSERT_TRUE(read.datasheet) << read.error;
    const StoredFields record = fittest::SampleRecord(part.record);
    EXPECT_EQ(record[Field::Type], read.datasheet->polarity == Polarity::Npn ? 1.0 : 2.0);
    for (const PointResult& p : Assess(*read.datasheet, record)) {
        const char* unit = PointKindUnit(p.point.kind);
        const std::string where = std::string(PointKindName(p.point.kind)) + " at " + PointConditions(p.point);
        EXPECT_TRUE(p.met) << where << ": model " << (p.model ? EngineeringText(*p.model, unit) : "none")
                           << ", reference " << EngineeringText(p.reference, unit);
        // The model's value against the datasheet's own limits, apart from the judgement above.
        ASSERT_TRUE(p.model) << where;
        const double v = *p.model;
        const Limits& l = p.point.limits;
        switch (p.point.kind) {
        case PointKind::Hfe:
            if (l.min) {
                EXPECT_GE(v, *l.min) << where;
            }
            if (l.max) {
                EXPECT_LE(v, *l.max) << where;
            }
            break;
        case PointKind::VceSat:
        case PointKind::VbeSat:
            if (l.max) {
                EXPECT_LE(v, *l.max) << where;
            }
            break;
        case PointKind::BVceo: {
            const double given = l.typ ? *l.typ : l.min ? *l.min : *l.max;
            EXPECT_LE(std::fabs(v - given), 0.10 * given) << where;
            break;
        }
        default:
            break;
        }
    }
}

TEST_P(SampleDatasheet, FittedFieldsLieWithinTheirRanges)
{
    const Part part = GetParam();
    const DatasheetRead read =
        ReadDatasheet(fittest::SampleDatasheetPath(part.name));
    ASSERT_TRUE(read.datasheet) << read.error;
    const StoredFields record = fittest::SampleRecord(part.record);
    for (const FitField& f : FieldsToFit(*read.datasheet)) {
        EXPECT_GE(record[f.index], f.lower) << "field " << f.index;
        EXPECT_LE(record[f.index], f.upper) << "field " << f.index;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, SampleDatasheet,
                         ::testing::Values(Part{1, "2N2222A"}, Part{2, "BC547B"}, Part{3, "2N3904"},
                                           Part{4, "2N2907A"}, Part{5, "BC557B"}, Part{6, "2N3906"},
                                           Part{7, "2N3055"}, Part{8, "MJE13005"}, Part{9, "BD139"},
                                           Part{10, "BD140"}),
                         [](const ::testing::TestParamInfo<Part>& info) { return std::string(info.param.name); });

}  // namespace
