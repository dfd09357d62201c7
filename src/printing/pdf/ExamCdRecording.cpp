/*
 * Runs the record-to-CD command as a chain of checks that each show a message and return false: an
 * exam must be open, the login must hold the permission, a thumbnail tag must mark a video, and
 * the recording program must be an executable file. Only then is the PDF set built, and the
 * program is started only if that set came out complete.
 */
#include "printing/pdf/ExamCdRecording.h"

#include "app/BasVellumar.h"
#include "app/ClinicFolders.h"
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "printing/pdf/ExamCdSet.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>

const QString ExamCdRecording::ProgramName = QStringLiteral("VideoBackup");
const QString ExamCdRecording::Permission = QStringLiteral("gravarcdrom");

ExamCdRecording::ExamCdRecording(Setup setup, ExamCdSet &set)
    : m_setup(std::move(setup)), m_set(set)
{
}

QString ExamCdRecording::programPath(const QString &serverProgramFolder)
{
    return ClinicFolders::join(serverProgramFolder, ProgramName);
}

// Fields are joined as they are: login "ana", name "Ana Lima" and exam "123" give "ana,Ana
// Lima,123".
QString ExamCdRecording::argument(const QString &login, const QString &name, const QString &examNumber)
{
    return login + QLatin1Char(',') + name + QLatin1Char(',') + examNumber;
}

bool ExamCdRecording::cmdLaudo_GravarCD()
{
    const QString exam = m_setup.examNumber ? m_setup.examNumber() : QString();
    if (exam.isEmpty()) {
        Messages::show(st(Str::SelectAnExam), st(Str::Attention));
        return false;
    }
    // Asked each time: the button reflects the permission of the login.
    if (!m_setup.permission || m_setup.permission(Permission) == 0) {
        Messages::show(QStringLiteral("Usuário não tem permissão para gravar CD."), Messages::attentionTitle());
        return false;
    }
    // A missing tag callback yields no tags, which counts as an exam without video; only the exact
    // text "True" in a tag's VIDEO field counts.
    const QStringList tags = m_setup.stripTags ? m_setup.stripTags() : QStringList();
    const bool hasVideo = std::any_of(tags.cbegin(), tags.cend(), [](const QString &tag) {
        return BasVellumar::ImageTagField(tag, QStringLiteral("VIDEO")) == QLatin1String("True");
    });
    if (!hasVideo) {
        Messages::show(QStringLiteral("Exame não tem vídeo associado, para gravar um CD\\DVD selecione um exame com vídeo associado."),
                       Messages::attentionTitle());
        return false;
    }
    const QString program = programPath(m_setup.serverProgramFolder);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        Messages::show(QStringLiteral("Não foi localizado o arquivo '") + m_setup.serverProgramFolder + ProgramName
                           + QStringLiteral("',  portanto não será possível executá-lo."),
                       Messages::attentionTitle());
        return false;
    }
    // Gerar_PDF shows its own reasons for refusing, so nothing more is shown here.
    if (!m_set.Gerar_PDF(exam))
        return false;
    // Started on its own, never through a shell: a name with blanks or
    // commas reaches it as the one argument it is.
    QProcess recorder;
    recorder.setProgram(program);
    recorder.setArguments({argument(m_setup.userLogin, m_setup.userName, exam)});
    recorder.setWorkingDirectory(m_setup.serverProgramFolder);
    // startDetached leaves the program running after recorder goes out of scope at the end of this
    // method.
    if (!recorder.startDetached()) {
        Messages::show(QStringLiteral("Não foi possível executar o arquivo '") + program + QStringLiteral("'."), Messages::attentionTitle());
        return false;
    }
    return true;
}
