#pragma once

#include <QDialog>

class MessageLists;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTextEdit;
class WorkstationMessenger;

// The messages window: the received and the sent lists, the logins of the
// clinic that can be written to (and "Todos"), and the text to send. A click
// on an unread received message marks it read and tells its sender; a click
// on a read one marks it unread; a right click removes one entry.
class frmMensagem : public QDialog
{
    Q_OBJECT
public:
    frmMensagem(WorkstationMessenger *messenger, MessageLists *lists, QWidget *parent = nullptr);

    // Both lists again from the user's lists (after an arrival or a send).
    void refresh();
    void Preenche_Combo_Destino();

    QTabWidget *SSTab1 = nullptr;
    QListWidget *lstRecebidas = nullptr;
    QListWidget *lstEnviadas = nullptr;
    QComboBox *comboDestino = nullptr;
    QTextEdit *txtMensagem = nullptr;
    QPushButton *cmdEnviar = nullptr;
    QPushButton *lblLimpar = nullptr;
    QPushButton *lblSair = nullptr;

private:
    void fill(QListWidget *list, int which);
    void onSend();
    void onReceivedClicked(QListWidgetItem *item);
    void onRemove(QListWidget *list, const QPoint &at);
    void onClear();

    WorkstationMessenger *m_messenger;
    MessageLists *m_lists;
    QStringList m_stations;   // parallel to comboDestino: the entry ids
};
