#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ExamCdSet;

// The page canvas's record-to-CD command: the exam's PDF set is made and the
// clinic's recording program, which burns it with the exam's videos, is
// started on its own with one argument "login,name,exam".
class ExamCdRecording
{
public:
    static const QString ProgramName;   // "VideoBackup", in the server's program folder
    static const QString Permission;    // "gravarcdrom"

    struct Setup {
        QString serverProgramFolder;
        QString userLogin;
        QString userName;
        std::function<int(const QString &item)> permission;
        std::function<QString()> examNumber;      // empty: no exam is open
        std::function<QStringList()> stripTags;   // the image strip's thumbnail tags
    };

    // `set` is not owned.
    ExamCdRecording(Setup setup, ExamCdSet &set);

    // The recording program; empty when no server program folder is set.
    static QString programPath(const QString &serverProgramFolder);
    static QString argument(const QString &login, const QString &name, const QString &examNumber);

    // True when the recording program was started; otherwise says why.
    bool cmdLaudo_GravarCD();

private:
    Setup m_setup;
    ExamCdSet &m_set;
};
