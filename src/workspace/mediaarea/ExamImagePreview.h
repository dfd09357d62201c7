#pragma once

#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class CurrentExam;
class QLabel;
class QTextEdit;
class SettingsStore;
class StripSelection;

// The selected image of the strip, shown large, with its comment
// (Exame_Imagem.Imagem_Descritivo, RTF) in the box "Comentário" under it. The
// box follows the strip's active slot: a changed comment is written before
// another image is shown, when the box loses the focus, and when the
// workspace leaves the exam or prints. It is locked on an empty slot, on a
// signed exam and while the exam's data are edited.
class ExamImagePreview : public QWidget
{
    Q_OBJECT
public:
    ExamImagePreview(const QSqlDatabase &db, CurrentExam *exam, StripSelection *strip, SettingsStore *settings,
                     QWidget *parent = nullptr);
    ~ExamImagePreview() override;

    QLabel *picture() const { return m_picture; }
    QTextEdit *commentBox() const { return m_comment; }

    // Writes the shown image's comment when it was changed and may be; false
    // only when writing it failed (after the message).
    bool commit();
    // Shows the active slot again (another exam, a sign or a withdrawal).
    void refresh();
    // While the exam's data are edited the box is locked; a changed comment
    // is written first.
    void setEditing(bool editing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onStripChanged();
    void showSlot(int slot);
    void showPicture();
    bool locked() const;

    QSqlDatabase m_db;
    QPointer<CurrentExam> m_exam;
    QPointer<StripSelection> m_strip;
    QLabel *m_picture = nullptr;
    QTextEdit *m_comment = nullptr;
    // The image shown: its tag's path and id.
    QString m_path;
    qint64 m_id = 0;
    QImage m_large;
    bool m_loading = false;
    bool m_editing = false;
};
