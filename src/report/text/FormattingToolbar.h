#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QToolBar>

class QAction;
class QActionGroup;

// The rich-text formatting toolbar shared by the stage windows. Each button
// is known by its key ("NEGRITO", "AL_JUSTIFICADO", ...); the text window
// adds its own keys after the eleven formatting ones.
class FormattingToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit FormattingToolbar(QWidget *parent = nullptr);

    // The eleven formatting keys, in toolbar order.
    static QStringList formattingKeys();

    QAction *action(const QString &key) const { return m_actions.value(key); }
    bool isPressed(const QString &key) const;
    void setPressed(const QString &key, bool pressed);
    // Adds a button of the caller's own; the key is sent by keyTriggered().
    QAction *addKeyed(const QString &key, const QIcon &icon, const QString &text, const QString &toolTip,
                      bool checkable = false);
    // Enables or disables every button of `keys`.
    void setKeysEnabled(const QStringList &keys, bool enabled);

Q_SIGNALS:
    void keyTriggered(const QString &key);

private:
    QHash<QString, QAction *> m_actions;
    QActionGroup *m_alignment = nullptr;
};
