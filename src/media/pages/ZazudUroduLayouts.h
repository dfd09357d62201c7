#pragma once

#include <QList>
#include <QString>

#include <optional>

// The exam layouts document in parsed form: report pages in page order, each
// with its layout number and the images of its filled slots in slot order.

// 1-based ordered collection, as the page canvas and its callers count.
template<typename T>
class clsZazudUroduCollection
{
public:
    T &Adicionar(const T &item = T())
    {
        m_items.append(item);
        return m_items.last();
    }
    T &Item(int index) { return m_items[index - 1]; }
    const T &Item(int index) const { return m_items.at(index - 1); }
    int Count() const { return int(m_items.size()); }
    void Remover(int index) { m_items.removeAt(index - 1); }
    void Limpar() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    QList<T> m_items;
};

struct clsZazudUroduLayoutOBJ
{
    QString Caminho;   // full path of the image, or "UNDEFINED" for an empty slot
    QString Tipo;      // not filled by LerXML
};

using clsZazudUroduLayoutOBJs = clsZazudUroduCollection<clsZazudUroduLayoutOBJ>;

class clsZazudUroduLayout
{
public:
    qint32 Num_Layout = 0;

    // Created on first access, as the canvas's own collection is.
    clsZazudUroduLayoutOBJs &OBJs();
    const clsZazudUroduLayoutOBJs &OBJs() const;

private:
    mutable std::optional<clsZazudUroduLayoutOBJs> m_objs;
};

class clsZazudUroduLayouts : public clsZazudUroduCollection<clsZazudUroduLayout>
{
public:
    // Fills the collection from a document. Element names are not checked: the
    // children of the first element are pages (attribute id), their children
    // the slots (attribute caminho). False, and the collection untouched, when
    // the text is not well-formed XML.
    bool LerXML(const QString &text);

    // The document text for the page canvas: single quotes, no declaration,
    // no line breaks.
    QString Texto() const;

    // A slot the canvas left empty.
    static bool isUndefined(const QString &caminho);
};
