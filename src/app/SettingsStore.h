#pragma once

#include <QPoint>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// A per-user setting: its section, its key and the default the program uses
// when the store has no value. A null default means the caller gives one.
struct SettingKey
{
    QString section;
    QString key;
    QVariant defaultValue;
};

// Every fixed section and key the program reads or writes.
namespace SettingKeys {
extern const SettingKey AppLeft, AppTop;
extern const SettingKey LastUser;
extern const SettingKey OriginalResolution, PedalFullScreen;
extern const SettingKey LastExam, ResignOnSave;
extern const SettingKey PreferredLayout, PreferredSearchLayout, PreferredSearchStageLayout;
extern const SettingKey PatientSearchMode, PatientPreferredLayout, PatientPreferredSearchLayout;
extern const SettingKey ExamListToday, ExamListOrder, ExamListShowPatient;
extern const SettingKey ThumbnailSize, ReferenceThumbnailSize;
extern const SettingKey ShowImageComment, ShowImageOriginalSize;
extern const SettingKey LimitRecords;
extern const SettingKey CaptureDelay, CaptureMethod, Compression;
// The capture board of the workstation: a device id, or "TESTE" for the
// built-in test pattern.
extern const SettingKey CaptureBoard;
extern const SettingKey ExternalCaptureLeft, ExternalCaptureTop;
extern const SettingKey CaptureSound;
extern const SettingKey RemovableDiskRemove, RemovableDiskSpecialImageField;
extern const SettingKey ComparisonBarTop, ComparisonSplitType, ComparisonPhotoScroll;
extern const SettingKey PrintPreviewZoom;
extern const SettingKey SmartTextViewerX, SmartTextViewerY;
extern const SettingKey LastClient, LastResponsiblePathologist;
extern const SettingKey SigningStart, SigningEnd;
extern const SettingKey ReportViewDefaultLayouts;
extern const SettingKey OverlayApplyOnCapture, OverlaySaveMasked, OverlayCropOnPrint;
extern const SettingKey SignArchive, PrintSign;
extern const SettingKey DisplayStyle, DisplayLayoutType, DisplayAtlas;

const QList<const SettingKey *> &all();

// Keys whose section or key name is made at run time.
SettingKey imageFolder(const QString &dialogSection);          // "ImagemInserir", ... / "PastaPadrao"
SettingKey textModel(const QString &procedure);                 // "ModeloTEXTO"
SettingKey searchParameter(const QString &section, const QString &field);
SettingKey draftPrintChoice(const QString &examType);           // type + "Rascunho" / "Combo_Imprime"
SettingKey label(const QString &field);                         // "Etiquetas"
SettingKey criteria(const QString &section, const QString &key);
SettingKey mailText(const QString &messageType, const QString &key);
} // namespace SettingKeys

// The per-user settings store: QSettings in INI format under "Vellumar". Every
// value is stored as text and read back by conversion.
class SettingsStore
{
public:
    SettingsStore();
    explicit SettingsStore(const QString &iniFile);
    ~SettingsStore();

    QString text(const SettingKey &key, const QString &fallback = QString()) const;
    int number(const SettingKey &key, int fallback = 0) const;
    bool flag(const SettingKey &key, bool fallback = false) const;

    void setText(const SettingKey &key, const QString &value);
    void setNumber(const SettingKey &key, qint64 value);
    void setFlag(const SettingKey &key, bool value);
    void remove(const SettingKey &key);
    bool contains(const SettingKey &key) const;

    // Plain access by names, for sections the caller builds itself.
    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList keys(const QString &section) const;
    void removeSection(const QString &section);

    // Main window position; empty when either coordinate is missing or not numeric.
    std::optional<QPoint> windowPosition() const;
    void setWindowPosition(const QPoint &topLeft);

    void sync();
    QString fileName() const;

private:
    QString stored(const SettingKey &key) const;
    std::unique_ptr<QSettings> m_settings;
};
