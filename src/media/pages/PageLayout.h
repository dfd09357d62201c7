#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// One numbered page layout: the page size and the image imageSlots in slot order,
// all in millimetres from the page's top-left corner. A layout without imageSlots
// is a text-only page (layout 11 is the default one).
struct PageLayout
{
    int number = 0;
    QString name;
    QSizeF page{210.0, 297.0};
    QList<QRectF> imageSlots;
    QRectF textArea;   // empty when the page has no text block

    bool operator==(const PageLayout &other) const = default;
};

// The layout files of PageLayoutsFolder: "<number>.txt", XML in UTF-8 (see
// docs/page-layouts.md).
namespace PageLayoutFile {

QString fileName(int number);

QByteArray toXml(const PageLayout &layout);
// Fills `layout` from the text; false with a reason in `error` when the text is
// not a valid layout.
bool fromXml(const QByteArray &xml, PageLayout *layout, QString *error);

bool write(const QString &path, const PageLayout &layout, QString *error);
// Also checks that the number in the file matches the number in its name.
bool read(const QString &path, PageLayout *layout, QString *error);

// The layout numbers of the "*.txt" files in a folder, ascending; files whose
// name is not a number are not layouts.
QList<int> numbersIn(const QString &folder);

} // namespace PageLayoutFile

// One entry of "layoutsdeimpressao.xml", the list of print layouts offered.
struct PrintLayoutEntry
{
    int number = 0;
    QString name;

    bool operator==(const PrintLayoutEntry &other) const = default;
};

namespace PrintLayoutCollection {

QString fileName();   // "layoutsdeimpressao.xml"

QByteArray toXml(const QList<PrintLayoutEntry> &entries);
bool fromXml(const QByteArray &xml, QList<PrintLayoutEntry> *entries, QString *error);

bool write(const QString &path, const QList<PrintLayoutEntry> &entries, QString *error);
bool read(const QString &path, QList<PrintLayoutEntry> *entries, QString *error);

// The file read line by line and joined without separators: the collection
// text handed to the page canvas. Empty when the file cannot be read.
QString collectionText(const QString &path);

} // namespace PrintLayoutCollection
