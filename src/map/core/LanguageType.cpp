/*
 * Maps each language enumerator to the service's code by position: the constructor fills a list in
 * enumerator order and CodeOf reads the entry whose index is the value.
 */
#include "LanguageType.h"

namespace core {

// The list must follow the enum's declaration order because CodeOf indexes by value: English is
// the ninth enumerator, value 8, and entry 8 is "en"; a language added to one and not the other
// shifts every later code.
LanguageType::LanguageType()
    // Hebrew is "iw" and Filipino "fil": the codes the service expects.
    : codes{QStringLiteral("ar"),    QStringLiteral("bg"),    QStringLiteral("bn"),    QStringLiteral("ca"),
            QStringLiteral("cs"),    QStringLiteral("da"),    QStringLiteral("de"),    QStringLiteral("el"),
            QStringLiteral("en"),    QStringLiteral("en-AU"), QStringLiteral("en-GB"), QStringLiteral("es"),
            QStringLiteral("eu"),    QStringLiteral("fi"),    QStringLiteral("fil"),   QStringLiteral("fr"),
            QStringLiteral("gl"),    QStringLiteral("gu"),    QStringLiteral("hi"),    QStringLiteral("hr"),
            QStringLiteral("hu"),    QStringLiteral("id"),    QStringLiteral("it"),    QStringLiteral("iw"),
            QStringLiteral("ja"),    QStringLiteral("kn"),    QStringLiteral("ko"),    QStringLiteral("lt"),
            QStringLiteral("lv"),    QStringLiteral("ml"),    QStringLiteral("mr"),    QStringLiteral("nl"),
            QStringLiteral("nn"),    QStringLiteral("no"),    QStringLiteral("or"),    QStringLiteral("pl"),
            QStringLiteral("pt"),    QStringLiteral("pt-BR"), QStringLiteral("pt-PT"), QStringLiteral("rm"),
            QStringLiteral("ro"),    QStringLiteral("ru"),    QStringLiteral("sk"),    QStringLiteral("sl"),
            QStringLiteral("sr"),    QStringLiteral("sv"),    QStringLiteral("ta"),    QStringLiteral("te"),
            QStringLiteral("th"),    QStringLiteral("tr"),    QStringLiteral("uk"),    QStringLiteral("vi"),
            QStringLiteral("zh-CN"), QStringLiteral("zh-TW")}
{
}

QString LanguageType::CodeOf(Types type) const
{
    const int index = int(type);
    // A value cast from an int outside the list, such as -1, yields an empty string instead of
    // reaching at() out of range.
    return index >= 0 && index < codes.size() ? codes.at(index) : QString();
}

} // namespace core
