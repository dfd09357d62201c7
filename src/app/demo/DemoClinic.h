#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class ConfigReader;
class SettingsStore;

// Fills an empty, freshly initialised shared database with a demo clinic:
// the clinic and this workstation, a master user and a pathologist with their
// profiles, permissions and areas, exam types with stages, stage groups and
// automatic numbering, templates, registries, a few ICD-10 and ICD-O codes,
// the clinic's report options, patients and exams (signed and not, today and
// earlier) with their stages, pages and images. It also prepares the folders
// of the configuration: the exam images, the shipped panel layouts and the
// interface pictures of the three styles.
//
// Everything is one transaction; the files written are removed again when it
// fails. A database that already holds a clinic is refused and left as it is.
// Existing panel layouts and interface pictures are kept, never overwritten.
class DemoClinic : public DataObject
{
public:
    struct Folders
    {
        QString images;         // ImagesFolder
        QString panelLayouts;   // PanelLayoutsFolder
        QString styles;         // StyleKey: one subfolder per style
        QString reportTemplates;  // ReportPrintTemplatesFolder: the ".rpt" templates
        QString reportFiles;      // ReportFilesFolder: the ".lau" page definitions
        QString pageLayouts;      // PageLayoutsFolder: the numbered page layouts
        QString printLayouts;     // PrintLayoutsXmlFolder: "layoutsdeimpressao.xml"
        QString signatures;       // SignaturesFolder: the physicians' signature pictures
        QString secretKeyFile;    // SecretKeyFile: seals the physician's mail password; none, no account
        QStringList others;     // the other folders of the configuration, created empty

        static Folders fromConfig(const ConfigReader &config);
    };

    struct Summary
    {
        int clinicId = 0;
        int workstationId = 0;
        QString clinicName;
        QString workstationName;
        QStringList examNumbers;
        QStringList filesWritten;
        int filesKept = 0;      // panel layouts and pictures that were already there
        int images = 0;
        int clientId = 0;       // the clinic's one logo (Número_Cliente)
        QString responsible;    // the physician user, as exams name their responsible
    };

    DemoClinic(const QSqlDatabase &db, const Folders &folders);

    // The day the demo's exams are dated from; today unless set.
    void setToday(const QDate &today);
    // The name registered for this workstation; the host name unless set.
    void setWorkstationName(const QString &name);

    bool seed(const QString &masterPassword, const QString &physicianPassword);
    const Summary &summary() const { return m_summary; }

    static QString masterLogin();
    static QString physicianLogin();

    // A new exam of this user starts with the demo's logo and responsible
    // physician, as after an exam saved with them; choices the user already
    // made stay.
    static void presetNewExams(const Summary &summary, SettingsStore &store);

    // Refusal numbers; database errors carry the engine's.
    enum Error { AlreadySeeded = 1, NoSchema, MissingFolder, FileExists, FileFailed, BadPassword };

private:
    QSqlDatabase m_db;
    Folders m_folders;
    QDate m_today;
    QString m_workstation;
    Summary m_summary;
};
