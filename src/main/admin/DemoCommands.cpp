/*
 * Provides two commands for a demo installation. seed-demo fills the shared database with a demo
 * clinic, whose master and pathologist users get chosen or generated passwords, then presets this
 * user's new exams. demo-config writes the demo's ini and key files into a directory, and if the
 * user has not chosen a capture board it sets the test pattern. writeClip is handed to DemoClinic
 * as its clip writer and encodes each frame as JPEG into an MJPEG AVI. seed-demo exits 2 on usage
 * or password errors, 1 on failure and 3 when the database already holds a clinic.
 */
#include "app/ConfigReader.h"
#include "app/demo/DemoClinic.h"
#include "app/demo/DemoConfig.h"
#include "app/SettingsStore.h"
#include "app/users/GeneratedPassword.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "media/MjpegAviWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>

namespace {

const QString kConnection = QStringLiteral("admin-demo");
// A separate exit code, apart from 1 (failure) and 2 (usage), so a script can tell an already
// seeded database from a real error.
constexpr int kAlreadySeeded = 3;

// The demo's clip, written as the capture writes its recordings.
bool writeClip(const QString &file, const QList<QImage> &frames, int framesPerSecond, QString *error)
{
    // Checked before opening because the first frame's size sets the video's size.
    if (frames.isEmpty()) {
        *error = QStringLiteral("o vídeo não tem quadros.");
        return false;
    }
    MjpegAviWriter writer;
    // The clip's frame size is taken from the first frame only.
    if (!writer.open(file, frames.first().size(), framesPerSecond)) {
        *error = writer.errorString();
        return false;
    }
    for (const QImage &frame : frames) {
        // Each frame is encoded into its own in-memory buffer at JPEG quality 80 and then handed
        // to the writer as one frame.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter encoder(&buffer, "jpg");
        encoder.setQuality(80);
        if (!encoder.write(frame) || !writer.addFrame(jpeg)) {
            *error = writer.errorString().isEmpty() ? encoder.errorString() : writer.errorString();
            writer.cancel();
            return false;
        }
    }
    if (!writer.close()) {
        *error = writer.errorString();
        return false;
    }
    return true;
}

int seedDemo(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The master's password is chosen on standard input or a file
    // descriptor, never on the command line; without one it is generated.
    const QStringList rest = AdminSupport::withoutPasswordOptions(args);
    // --password-fd is looked for in the raw arguments because withoutPasswordOptions removes it
    // from rest.
    bool chosen = args.contains(QStringLiteral("--password-fd"));
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString &a = rest.at(i);
        if (a == QLatin1String("--config") && i + 1 < rest.size()) {
            ++i;
            continue;
        }
        if (a == QLatin1String("--password-stdin")) {
            chosen = true;
            continue;
        }
        // Anything other than "--config FILE" and "--password-stdin" is a usage error.
        err << "usage: vellumar-admin seed-demo [--config FILE] [--password-stdin | --password-fd N]\n";
        return 2;
    }
    QString password;
    if (chosen) {
        if (!AdminSupport::readPassword(args, err, &password))
            return 2;
        if (password.isEmpty()) {
            err << "the master password cannot be empty\n";
            return 2;
        }
    }

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;

    const bool generated = password.isEmpty();
    const QString masterPassword = generated ? GeneratedPassword::make() : password;
    // The pathologist's password is always generated, whether or not the master's was chosen.
    const QString physicianPassword = GeneratedPassword::make();
    int rc = 0;
    DemoClinic::Summary summary;
    {
        // Scoped so the demo object ends before the connection is closed.
        DemoClinic demo(QSqlDatabase::database(kConnection), DemoClinic::Folders::fromConfig(config));
        demo.setClipWriter(writeClip);
        if (demo.seed(masterPassword, physicianPassword)) {
            summary = demo.summary();
        } else {
            err << "the demo clinic was not created: " << demo.lastErrorNumber() << " - " << demo.lastErrorText() << '\n';
            // A script preparing the demo tells "already there" from a failure.
            rc = demo.lastErrorNumber() == DemoClinic::AlreadySeeded ? kAlreadySeeded : 1;
        }
    }
    Database::close(kConnection);
    // The workstation settings are changed only after the clinic was seeded.
    if (rc != 0)
        return rc;

    // This workstation's user starts new exams with the demo's logo and physician.
    SettingsStore settings;
    DemoClinic::presetNewExams(summary, settings);

    out << "demo clinic \"" << summary.clinicName << "\" created: " << summary.examNumbers.size() << " exams, "
        << summary.images << " images\n";
    out << "workstation: " << summary.workstationName << '\n';
    out << "files written: " << summary.filesWritten.size() << ", kept: " << summary.filesKept << '\n';
    out << "master user: " << DemoClinic::masterLogin() << '\n';
    // Only a generated master password is printed; a chosen one is never echoed back.
    if (generated)
        out << "password of '" << DemoClinic::masterLogin() << "': " << masterPassword << '\n';
    out << "pathologist user: " << DemoClinic::physicianLogin() << '\n';
    out << "password of '" << DemoClinic::physicianLogin() << "': " << physicianPassword << '\n';
    // Example: with a generated master password this prints "Write the passwords down now: they
    // are ..."; with a chosen one, "password ... it is".
    out << "Write the password" << (generated ? "s" : "") << " down now: "
        << (generated ? "they are" : "it is") << " stored only as a hash and will not be shown again.\n";
    return 0;
}

int demoConfig(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Exactly one argument is accepted, the target directory, and it must not look like an option.
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: vellumar-admin demo-config DIR\n";
        return 2;
    }
    QString error;
    QStringList written;
    if (!DemoConfig::write(args.first(), &error, &written)) {
        err << error << '\n';
        return 1;
    }
    for (const QString &file : std::as_const(written))
        out << "written: " << file << '\n';
    // An empty list means neither file was written, so both existing files are reported as kept.
    if (written.isEmpty())
        out << "kept: " << DemoConfig::iniFile(args.first()) << " and " << DemoConfig::keyFile(args.first()) << '\n';
    // The demo captures from the built-in test pattern unless this user
    // already chose a board.
    SettingsStore settings;
    // An existing choice is left alone; only an empty setting is set to the test pattern.
    if (settings.text(SettingKeys::CaptureBoard).isEmpty()) {
        settings.setText(SettingKeys::CaptureBoard, QStringLiteral("TESTE"));
        out << "capture board of this user: the test pattern (" << settings.fileName() << ")\n";
    }
    return 0;
}

// seed-demo is registered at static initialization with its help text, which documents exit code
// 3.
const AdminCommand::Registrar seedDemoCommand(
    {QStringLiteral("seed-demo"),
     QStringLiteral("[--config FILE] [--password-stdin | --password-fd N]  fill an empty shared database with a demo clinic; "
                    "passwords not given are generated and printed once (exit 3: the database already holds a clinic)"),
     seedDemo});
const AdminCommand::Registrar demoConfigCommand(
    {QStringLiteral("demo-config"),
     QStringLiteral("DIR  write DIR/vellumar.ini and DIR/segredo.key for a demo installation kept in DIR"), demoConfig});

} // namespace
