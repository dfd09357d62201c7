#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A user's preferred page layouts (table Layout_Preferido: the user, a
// position and a layout number): which layouts the page canvas offers. With
// the restriction on and at least one preferred layout, only those are
// offered, in the order they were chosen; otherwise every layout is.
class clsLayouts
{
public:
    // `pageLayoutsFolder`: its "*.txt" files are counted once, here.
    clsLayouts(const QSqlDatabase &db, const QString &pageLayoutsFolder);

    int ID_Usuario() const { return m_userId; }
    void setID_Usuario(int userId) { m_userId = userId; }

    bool LayoutPreferidoAtivo() const { return m_active; }
    void setLayoutPreferidoAtivo(bool active) { m_active = active; }

    // The number of layout files in PageLayoutsFolder.
    int QTDLayout() const { return m_layoutFiles; }
    // The user's preferred layouts, read each time.
    int QTDLayoutPreferido() const;
    // Restriction off: `index`. On: the layout number at that position
    // (counted from 0) among the user's preferred layouts, -1 when none.
    int GetLayout(int index) const;
    bool GetELayoutPreferido(int number) const;
    // True when `number` is preferred afterwards; false after showing why not.
    bool AddLayoutPreferido(int number);
    // True when `number` is no longer preferred; false after showing why not.
    bool RemoveLayoutPreferido(int number);

    // The layouts to offer: the preferred ones in their order, or an empty
    // list when every layout is offered.
    QList<int> offered() const;
    // The user's preferred layouts in their order.
    QList<int> preferred() const;

private:
    QSqlDatabase m_db;
    int m_userId = 0;
    bool m_active = true;
    int m_layoutFiles = 0;
};
