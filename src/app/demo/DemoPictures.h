#pragma once

#include "app/InterfacePictures.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QSize>
#include <QString>

// Pictures of the demo clinic, drawn with QPainter alone (no fonts, so they
// can be made by the command-line tool without a display): stills that look
// like what the clinic captures, and the interface pictures of the styles.
// The same seed always gives the same picture.
namespace DemoPictures {

// A haematoxylin-eosin section under the microscope: pink stroma, glands
// lined by purple nuclei, scattered lymphocytes.
QImage histology(quint32 seed, QSize size = QSize(640, 480));
// A Papanicolaou smear: overlapping pink and blue-green squamous cells.
QImage papSmear(quint32 seed, QSize size = QSize(640, 480));
// An upper endoscopy still: red mucosa with folds around a dark lumen,
// specular highlights, inside the octagonal frame of the video processor.
QImage endoscopy(quint32 seed, QSize size = QSize(640, 480));

struct Style
{
    QString name;       // the style's folder name, as the login window offers it
    QColor dark;        // top of the background
    QColor deep;        // bottom of the background
    QColor light;       // product name and ornaments
    QColor accent;
};
// "Clássico", "Café" and "Esmeralda".
const QList<Style> &styles();

// The start window's background ("Entrada" + width + ".jpg"): the product
// name in the upper left corner area, the lower right left free for the
// login box.
QImage entrance(const Style &style, QSize size);
// The start window's drag handle ("botaomover.jpg").
QImage dragHandle(const Style &style);

// A button of the main window: its pictogram in the style's light colour
// over a tile of the style's colours, `size` pixels square. The inactive face
// is greyed, the marked one carries a red dot.
QImage buttonPicture(const Style &style, InterfacePictures::Pictogram pictogram, InterfacePictures::Face face,
                     int size = 32);

// "Vellumar" as strokes, `height` pixels from the top of the capital to the
// baseline, starting at (0, 0); its width is the path's bounding width.
QPainterPath productName(qreal height);

// A physician's handwritten-looking signature over a transparent background,
// the picture the report prints above the signer's name.
QImage signature(const QString &name, quint32 seed);

} // namespace DemoPictures
