#pragma once

#include "StartupFixture.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class FieldPanel;
class ProgramWindows;
class QPoint;
class frmPaciente;
class frmPrincipal;

// A clinic ready for the main window: the fixture workstation, the user
// "dra.ana" (password "senha-dra.ana") with a profile of this clinic that
// sees the exam types 1 to 5, the registries an exam points to, the
// configured folders and the shipped panel layouts, and exams added by the
// test (rows of every exam table and their files).
class WorkspaceFixture : public StartupFixture
{
public:
    static constexpr const char *Login = "dra.ana";
    static constexpr const char *Password = "senha-dra.ana";

    explicit WorkspaceFixture(const QString &engine);
    bool isReady() const { return StartupFixture::isReady() && m_ok; }

    int profile() const { return m_profile; }
    int userId() const { return m_userId; }
    int clientId() const { return m_clientId; }

    // Permission `value` (null QVariant for a null value) of the profile for `item`.
    bool grant(const QString &item, const QVariant &value);
    bool allowArea(int area, bool allowed);

    struct Exam
    {
        QString number;
        int type = 1;
        QDate date;
        QString patient;
        bool signedExam = false;
        int system = 0;                 // ID_Sistema, 0 for none
        QString material;
        int pages = 0;                  // report pages, plus the general page when images > 0
        int imagesPerPage = 0;          // on every page (the general page included)
        bool stages = true;             // rows of the type's stages
        bool audio = false;
    };
    // A patient to start new exams with: "Maria d'Ávila", born 29/02/2000;
    // its id, 0 when the row was not written.
    int addPatient();
    // The exam's rows in every exam table and its image, unedited and sound files.
    bool addExam(const Exam &exam);
    // Files the exam's rows name (images, unedited copies, sound).
    QStringList filesOf(const QString &number) const { return m_files.value(number); }

    // Rows of `table` whose exam number (column `column`) is `number`.
    int rowsOf(const QString &table, const QString &number, const QString &column = QStringLiteral("Número_Exame"));
    // Rows of a table keyed by one of the exam's image ids or stage ids, as
    // they were when the exam was added.
    int imageRowsOf(const QString &table, const QString &number);
    int stageRowsOf(const QString &table, const QString &number);
    int scalar(const QString &sql, const QVariantList &binds = {});
    // Which tables and files of the exam are not as expected: rows and files
    // present (or all gone); empty when they are.
    QString examRowsMismatch(const QString &number, bool present);

    QString imagesFolder() const { return folder() + QStringLiteral("imagens/"); }
    QString uneditedFolder() const { return folder() + QStringLiteral("originais/"); }
    QString audioFolder() const { return folder() + QStringLiteral("audio/"); }
    // The program folder's Lingua.txt: 0 Portuguese, 1 English.
    void setLanguage(int index);

private:
    int insert(const QString &sql, const QVariantList &binds, const QString &table, const QString &key);
    bool writeFile(const QString &path);

    int m_profile = 0;
    int m_userId = 0;
    int m_clientId = 0;
    int rowsWithIds(const QString &table, const QString &column, const QList<int> &ids);

    bool m_ok = true;
    QHash<QString, QStringList> m_files;
    QHash<QString, QList<int>> m_images;
    QHash<QString, QList<int>> m_stages;
};

// Ends the program the test ran: its windows, the session, the connections,
// the configuration and the user's settings, so the next test starts afresh.
void endProgram(std::unique_ptr<ProgramWindows> &windows);
// Starts the program on the fixture's workstation and logs in through the
// login window: the main window, or nullptr when the login failed (a login
// window that does not unload counts as failed). `loginPosition` gets where
// the login window was.
frmPrincipal *logInThroughWindows(StartupFixture &fixture, std::unique_ptr<ProgramWindows> &windows, const QString &login,
                                  const QString &password, QPoint *loginPosition = nullptr);
// Picks `text` in the panel's list `field` as the user does (the choice's
// rules run); fails the test when either is not there.
void chooseInPanel(FieldPanel *panel, const QString &field, const QString &text);
// Clicks "Novo" on the main window; `script` answers the patient window that
// opens (it must close it, by choosing or cancelling).
void startNewExam(frmPrincipal *window, const std::function<void(frmPaciente *)> &script);
// The same, choosing the patient `patientId` (0: the window is closed).
void startNewExam(frmPrincipal *window, int patientId);
