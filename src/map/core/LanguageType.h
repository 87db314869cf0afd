#pragma once

#include <QObject>
#include <QStringList>

namespace core {

// Languages the map service labels tiles in, with their codes in value order.
class LanguageType : public QObject
{
    Q_OBJECT
public:
    enum Types {
        Arabic, Bulgarian, Bengali, Catalan, Czech, Danish, German, Greek, English,
        EnglishAustralian, EnglishGreatBritain, Spanish, Basque, Finnish, Filipino, French,
        Galician, Gujarati, Hindi, Croatian, Hungarian, Indonesian, Italian, Hebrew, Japanese,
        Kannada, Korean, Lithuanian, Latvian, Malayalam, Marathi, Dutch, NorwegianNynorsk,
        Norwegian, Oriya, Polish, Portuguese, PortugueseBrazil, PortuguesePortugal, Romansch,
        Romanian, Russian, Slovak, Slovenian, Serbian, Swedish, Tamil, Telugu, Thai, Turkish,
        Ukrainian, Vietnamese, ChineseSimplified, ChineseTraditional
    };
    Q_ENUM(Types)

    LanguageType();

    // The code of a language ("en" for English); "" for a value outside the list.
    QString CodeOf(Types type) const;

private:
    QStringList codes;
};

} // namespace core
