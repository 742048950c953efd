// The string table as the library loads it: every language, every script, the
// blanks that belong to the texts, and the fallback to English.
#include <gtest/gtest.h>

#include <string>

#include "plugin/Messages.h"
#include "plugin/ModuleState.h"

using namespace qimtra;

namespace {

// Expected texts include their leading and trailing blanks, which the exact comparison checks.
struct Text {
    uint16_t language;
    uint16_t index;
    const char16_t* expected;
};

// Written as UTF-16 literals by the compiler, independent of the library's conversions.
const Text kTexts[] = {
    {1, 0, u"Pترانزستور;"},
    {1, 1, u"العنصر"},
    {1, 13, u"الحالية رطل"},
    {1, 22, u"التسامح فرنك بلجيكي;"},
    {1, 124, u"لقد تم إتلاف (الخامس)"},
    {4, 0, u"P晶體管;"},
    {4, 5, u" - 數據"},
    {4, 21, u"％;"},
    {4, 124, u"已被摧毀（五）"},
    {4, 141, u"已被摧毀（的Vce）"},
    {57, 0, u"Pट्रांजिस्टर;"},
    {57, 57, u"इलाज पूरा'"},
    {57, 60, u"पिंस;"},
    {57, 132, u"नष्ट कर दिया गया है (टी.पी.) गया है"},
    {25, 0, u"PТранзистор;"},
    {25, 8, u"Параметры транзисторов"},
    {25, 23, u"Толерантность рублей;"},
    {25, 124, u"был уничтожен (видео)"},
    {13, 1, u"רכיב"},
    {13, 122, u"טרנזיסטור"},
    {17, 13, u"インクリメント① - イ"},
    {22, 1, u"de componentes "},
    {22, 124, u" foi destruído (V)"},
    {9, 122, u"Transistor "},
    {9, 124, u" was destroyed (V) "},
    {9, 62, u"Select DBTrans transistors file"},
    {12, 4, u"&Réinitialiser"},
    {12, 122, u"Le Transistor "},
    {7, 57, u"abgeschlossen Behandlung"},
};

// The 13 languages of the table. Numbers between them, such as 2 or 11, take the English fallback.
const uint16_t kLanguages[] = {1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57};
// The indexes have gaps, for instance 14 to 19 and 26 to 56. A new text needs its index here and
// an entry in every language.
const uint16_t kIndexes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  20,  21,  22,
                             23, 24, 25, 57, 58, 59, 60, 61, 62, 63,  64,  65,  68,  69,  122, 124, 130,
                             131, 132, 141};

}  // namespace

TEST(StringTable, TextsComeBackExactlyInEveryScript)
{
    for (const Text& text : kTexts) {
        SetCurrentLanguage(text.language);
        EXPECT_EQ(std::u16string(ChargeTexte(text.index)), std::u16string(text.expected))
            << "language " << text.language << ", index " << text.index;
        EXPECT_EQ(CurrentLanguage(), text.language);
    }
}

TEST(StringTable, EveryLanguageHasEveryIndex)
{
    for (uint16_t language : kLanguages) {
        for (uint16_t index : kIndexes) {
            // Set again for each index, because reading a text can switch the current language to
            // English, and that must not carry over to the next index.
            SetCurrentLanguage(language);
            EXPECT_FALSE(ChargeTexte(index).empty()) << "language " << language << ", index " << index;
        }
    }
}

// Most of these numbers lie beside a supported one; 0 and 65535 are the ends of the type's range.
// Once a text has been read, the stored language itself is 9, not just the text returned.
TEST(StringTable, UnknownLanguagesFallBackToEnglishForGood)
{
    for (uint16_t language : {0, 2, 3, 8, 11, 58, 1000, 65535}) {
        SetCurrentLanguage(language);
        EXPECT_EQ(ChargeTexte(8), u"Transistor parameters") << "language " << language;
        EXPECT_EQ(CurrentLanguage(), 9) << "language " << language;
        // English from now on, until an export stores another language.
        EXPECT_EQ(ChargeTexte(60), u"Lead info;");
    }
}

// The samples are mostly the edges of the gaps, such as 14 and 19 or 26 and 56, plus 999, the last
// index a language can have. A missing text is an empty result, not an error.
TEST(StringTable, AnIndexTheTableLacksIsEmpty)
{
    for (uint16_t language : {9, 1, 57}) {
        SetCurrentLanguage(language);
        for (uint16_t index : {14, 19, 26, 56, 70, 121, 123, 999})
            EXPECT_TRUE(ChargeTexte(index).empty()) << "language " << language << ", index " << index;
    }
}

TEST(StringTable, ALanguageNumberDoesNotReachIntoTheNextLanguage)
{
    // Identifiers are language * 1000 + index, indexes 0 to 999: Arabic's "index 3001"
    // must not be Chinese text 1.
    SetCurrentLanguage(1);
    // 1 * 1000 + 1000 would be 2000, already the first identifier of language 2. Likewise 1 * 1000
    // + 3001 is 4001, Chinese text 1, so the index must be checked before the sum is used.
    EXPECT_TRUE(ChargeTexte(1000).empty());
    EXPECT_TRUE(ChargeTexte(3001).empty());
}
