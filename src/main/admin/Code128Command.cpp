/*
 * The "code128" sub-command. It reads TEXT and the --width, --png and optional --height values,
 * and refuses text that holds a character Code 128 cannot encode. It then draws the symbol with
 * clsCode128 into a PNG and prints the element string, the width clsCode128 announces and the size
 * actually drawn. Exit code 2 marks a usage error; 1 marks unencodable text or a file that cannot
 * be written.
 */
#include "main/admin/AdminCommand.h"
#include "printing/barcode/clsCode128.h"

#include <QImage>
#include <QSaveFile>

namespace {

const char *const kUsage = "usage: vellumar-admin code128 TEXT --width W --png FILE [--height H]\n";

// A symbol of a few hundred modules; larger values would only ask for a
// picture too big to hold.
constexpr int kMaxBarWidth = 50;
constexpr int kMaxHeight = 4000;
// Used when --height is not given.
constexpr int kDefaultHeight = 60;

int code128(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString text, png;
    bool haveText = false, haveWidth = false;
    int width = 1, height = kDefaultHeight;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option in last place has no value and falls through to the refusal below.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--width") && hasValue) {
            width = args.at(++i).toInt(&ok);
            // A width that is not a number, or out of range, ends parsing at once with the usage
            // text.
            ok = ok && width >= 0 && width <= kMaxBarWidth;
            haveWidth = ok;
        } else if (a == QLatin1String("--height") && hasValue) {
            height = args.at(++i).toInt(&ok);
            ok = ok && height >= 1 && height <= kMaxHeight;
        } else if (a == QLatin1String("--png") && hasValue) {
            png = args.at(++i);
        } else if (!haveText && !(a.startsWith(QLatin1String("--")) && a.size() > 2)) {
            text = a;
            haveText = true;
        } else {
            ok = false;
        }
        if (!ok) {
            err << kUsage << "  W is 0 to " << kMaxBarWidth << " pixels per module (0 draws as 1), H 1 to " << kMaxHeight << " pixels\n";
            return 2;
        }
    }
    // Width has no default: it must have been given and accepted, as must the PNG name.
    if (!haveText || !haveWidth || png.isEmpty()) {
        err << kUsage;
        return 2;
    }

    const clsCode128 code;
    // Checked before drawing, so nothing is written for bad text. Example: bad = 2 reports
    // position 3, with the code point in four upper-case hex digits.
    const qsizetype bad = clsCode128::firstUnencodable(text);
    if (bad >= 0) {
        err << "Code 128 has no symbol for the character '" << text.at(bad) << "' (U+"
            << QStringLiteral("%1").arg(text.at(bad).unicode(), 4, 16, QLatin1Char('0')).toUpper() << ") at position " << bad + 1
            << "; nothing was written\n";
        return 1;
    }
    const QImage picture = code.Code128_Image(text, width, height);
    QSaveFile file(png);
    // QSaveFile keeps an existing PNG unless every step succeeds. A null picture is reported as
    // "no picture".
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        err << "cannot write " << png << ": " << (picture.isNull() ? QStringLiteral("no picture") : file.errorString()) << '\n';
        return 1;
    }
    // The announced width and the drawn size are printed together, so the two can be compared.
    out << "elements: " << code.Code128_Str(text) << '\n'
        << "width: " << code.Code128_GetWidth(text, width) << '\n'
        << "drawn: " << picture.width() << 'x' << picture.height() << '\n';
    return 0;
}

const AdminCommand::Registrar code128Command(
    {QStringLiteral("code128"),
     QStringLiteral("TEXT --width W --png FILE [--height H]  draw TEXT as a Code 128 symbol of W pixels per module into a PNG; "
                    "prints its element string and announced width"),
     code128});

} // namespace
