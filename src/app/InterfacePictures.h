#pragma once

#include <QList>
#include <QString>

// The pictures of the main window's buttons: files of the current style's
// pictures folder. The window loads them from here and the demo clinic draws
// them from here, so a name is written once.
namespace InterfacePictures {

// What a picture shows of its button's state.
enum class Face {
    Normal,     // the button as it is offered
    Inactive,   // the button of a state in which it does nothing
    Marked,     // the button when its thing exists (a recording of the exam)
};

// What a button's picture draws.
enum class Pictogram {
    Microphone, Funnel, Envelope, Printer, LabelPrinter, Checklist, Pencil, Tag, History, Receipt, Gears, Globe, PersonRefresh,
    GreenLight, RedLight,
};

struct ButtonPicture
{
    QString button;     // the button's object name
    QString file;       // in the style's pictures folder
    Pictogram pictogram;
    Face face;
};

// Every picture of the main window's buttons; a button's first entry is the
// picture it shows when the window loads.
const QList<ButtonPicture> &mainWindowButtons();

// The main window's status pictures: the messages envelope (no, new and
// unread messages) and the exam list's signal (up to date, an exam created
// elsewhere).
const QList<ButtonPicture> &statusPictures();

// The picture `button` shows when the window loads; empty for a button
// without one.
QString atLoad(const QString &button);

} // namespace InterfacePictures
