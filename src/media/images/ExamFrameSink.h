#pragma once

#include "app/exam/CurrentExam.h"
#include "media/FrameSink.h"
#include "media/images/ExamImageOperations.h"

#include <QPointer>
#include <QSqlDatabase>

#include <functional>
#include <optional>

// Stores the frames of the capture flow into the current exam
// (Salva_Imagem_Laudo_Click from the moment the frame has a name, and
// Salva_Imagem_MDB): a new frame gets the next free name of the exam and a
// row on the general page; a frame taken over an image replaces it after the
// user agrees, keeping the name when it is one of this exam's.
class ExamFrameSink : public FrameSink
{
public:
    // What the workspace shows once a frame is stored.
    struct Stored {
        QString tag;            // the active slot's new thumbnail tag
        QString fullPath;
        qint64 id = 0;
        bool replaced = false;
        QString replacedPath;   // the old full path, for the page canvas
    };

    ExamFrameSink(const QSqlDatabase &db, ExamImageOperations::Context context);

    // The folders, the user and the permissions of the frames' exam.
    void setContext(ExamImageOperations::Context context);
    // The frames go to the current exam of `exam`, as it is when each frame
    // is taken; the context's exam number and signed state are then unused.
    void setExam(CurrentExam *exam) { m_exam = exam; }
    const ExamImageOperations::Context &context() const { return m_context; }
    // The active slot's tag at the moment a capture asks for its target.
    void setActiveTag(std::function<QString()> activeTag) { m_activeTag = std::move(activeTag); }
    // Called after each stored frame.
    void setStoredHandler(std::function<void(const Stored &)> handler) { m_stored = std::move(handler); }

    QString stillTarget() override;
    bool stillStored(const QString &file, bool video) override;
    void stillAbandoned(const QString &file) override;

    // Salva_Imagem_MDB: writes the row of the frame in `file` (a stored name
    // ending in ".jpg"); with `replacing` the old image's rows are replaced on
    // its page. Empty after showing the failure.
    std::optional<Stored> Salva_Imagem_MDB(const QString &file, bool video, const QString &replacingTag = QString());

private:
    void followExam();

    QSqlDatabase m_db;
    QPointer<CurrentExam> m_exam;
    ExamImageOperations::Context m_context;
    std::function<QString()> m_activeTag;
    std::function<void(const Stored &)> m_stored;
    // The target handed out by the last stillTarget() and the tag it replaces.
    QString m_target;
    QString m_replacing;
    // A new name is created empty when handed out, so no other workstation
    // takes it; it goes again when no still reaches it.
    QString m_reserved;
};
