#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QTextEdit;

// What the smart-text chooser is asked for one marker.
struct SmartTextRequest
{
    int examType = 0;
    int number = -1;            // -1 for a bare "@"
    QString textBefore;
    QString textAfter;
    double fontSize = 0;        // bare "@" only: the format at the marker
    QString fontName;
};

// What the chooser answers: the phrase, a follow-up marker and its format.
struct SmartTextChoice
{
    QString text;
    int followUp = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString font;               // empty: keep the font at the marker
    double size = 0;            // 0: keep the size
    QColor color;               // invalid: keep the colour
};

// The smart-text viewer as the fill sees it; empty when the user cancels.
class SmartTextChooser
{
public:
    virtual ~SmartTextChooser() = default;
    virtual std::optional<SmartTextChoice> choose(const SmartTextRequest &request) = 0;
};

// TI_Preencher: walks the "@" markers of a report box from the start,
// replacing each with the phrase the chooser gives; a follow-up number
// appends " @nnn", offered later in the same walk. A cancel stops the walk
// with the marker selected.
class SmartTextFill
{
public:
    enum class Result { NoMarker, Finished, Cancelled };

    static Result run(QTextEdit *box, int examType, SmartTextChooser &chooser);
};
