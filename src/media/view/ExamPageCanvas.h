#pragma once

#include "media/pages/ExamPages.h"
#include "media/view/ExamStripImages.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

class CurrentExam;
class clsLaudo;
class ReportView;
class StripSelection;
class StripSelectionView;
class ThumbnailLoader;

// What the workspace does with the strip and the page canvas of the current
// exam: open it (strip first, then the pages, which match the strip), take
// strip thumbnails into slots, and save the pages before it moves on.
class ExamPageCanvas : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QSqlDatabase db;
        ClinicFolders folders;
        int userId = 0;
        int resolutionType = 1;
        int stripSize = 0;
    };

    // None of the objects is owned; the view and the strip widget are optional.
    // The pages shown are always those of `exam`'s current exam.
    ExamPageCanvas(CurrentExam *exam, clsLaudo *laudo, ReportView *view, StripSelection *strip, QObject *parent = nullptr);
    ~ExamPageCanvas() override;

    void setSetup(const Setup &setup);
    void setStripView(StripSelectionView *view);
    // The backup-disc prompt; frmBackUp::ask unless a caller sets another.
    void setDiscPrompt(ExamStripImages::DiscPrompt prompt);

    // Exame_Imagem_Carregar then Carrega_Página_Flash for the current exam.
    // The thumbnails hold their tags at once and a blank picture until the
    // loader has decoded them in the background (picturesReady() then).
    // False after the failure was shown.
    bool openExam(bool mayChangeAfterSigning);
    void closeExam();
    // The current exam was signed or withdrawn: its arrangement locks or opens.
    void applySignature();

    // Salva_Página_Ativa before printing, signing, the stage window: true
    // when the pages are stored (or there was nothing to store).
    bool savePages(bool addingNewExam = false);
    // Leaving the exam: saves only a changed arrangement the user may change;
    // false when a needed save failed, so the workspace stays on the exam.
    bool leaveExam(bool addingNewExam = false);

    // Whether every thumbnail of the open exam has its decoded picture.
    bool picturesDone() const { return m_pending == 0; }

    // The strip's thumbnails as the page logic knows them.
    QList<ExamPages::StripImage> stripImages() const;
    // Double click on a thumbnail while the report tab shows.
    bool placeInNextSlot(int stripSlot);
    // Pressing a thumbnail and moving: this one is being dragged.
    void startDrag(int stripSlot);

signals:
    void picturesReady();

private:
    void onPicture(int index);
    void onDrop(int page, const QString &slot);
    void onSelected(const QString &name);
    void refreshTags(const QHash<qint64, qint64> &newIds);
    bool isVideo(int stripSlot) const;
    QString fullPath(int stripSlot) const;
    ExamPages::Context context() const;

    QPointer<clsLaudo> m_laudo;
    QPointer<ReportView> m_view;
    QPointer<StripSelection> m_strip;
    QPointer<StripSelectionView> m_stripView;
    Setup m_setup;
    ExamStripImages::DiscPrompt m_prompt;
    QPointer<CurrentExam> m_exam;
    bool m_open = false;   // the current exam's pages are shown
    bool m_mayChangeSigned = false;
    int m_dragged = -1;
    ThumbnailLoader *m_loader = nullptr;
    int m_pending = 0;
};
