#pragma once

// What the files of frmBethesda share.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

namespace BethesdaWidgets {

inline void clearGroup(QButtonGroup *group)
{
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// The last item of a reason list is "Outros", with a text of its own.
inline bool lastItemChosen(const QComboBox *box)
{
    return box->count() > 0 && box->currentIndex() == box->count() - 1;
}

} // namespace BethesdaWidgets
