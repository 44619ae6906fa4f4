#include "DeploymentCheck.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString UserName() {
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

std::optional<QString> DirectoryProblem(const QString& dir) {
    const QByteArray native = QFile::encodeName(dir);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("does not exist");
        if (error == EACCES)
            return QStringLiteral("cannot be reached: user %1 has no permission on a directory "
                                  "on its path")
                .arg(UserName());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a directory");
    if (::faccessat(AT_FDCWD, native.constData(), R_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("no permission to read it (as user %1)").arg(UserName());
    return std::nullopt;
}

DeploymentFinding ContentFile(const KioskSettings& settings, const QString& role,
                              const QString& name) {
    const QString path = settings.LocalPage(name);
    DeploymentFinding finding{QStringLiteral("ContentDir"), role + QLatin1Char(' ') + path, {}};
    if (const auto problem = FileProblem(settings.ContentDir, name))
        finding.problem = *problem;
    return finding;
}

} // namespace

std::optional<QString> FileProblem(const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            return QString::fromLocal8Bit(std::strerror(error));
        const QStringList entries =
            QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        for (const QString& other : entries) {
            if (other.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("missing (there is %1: file names are case-sensitive)")
                    .arg(other);
        }
        return QStringLiteral("missing");
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("is a directory, not a file");
    if (::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) != 0)
        return QStringLiteral("no permission to read it (as user %1)").arg(UserName());
    return std::nullopt;
}

QList<DeploymentFinding> CheckStartupFiles(const KioskSettings& settings) {
    QList<DeploymentFinding> findings;
    DeploymentFinding dir{QStringLiteral("ContentDir"),
                          QStringLiteral("content directory ") + settings.ContentDir,
                          {}};
    if (const auto problem = DirectoryProblem(settings.ContentDir))
        dir.problem = *problem;
    findings << dir;
    if (!dir.Passed())
        return findings;
    findings << ContentFile(settings, QStringLiteral("blank page"), QStringLiteral("blank.html"))
             << ContentFile(settings, QStringLiteral("glyph bitmap"), QStringLiteral("snap1.BMP"))
             << ContentFile(settings, QStringLiteral("glyph bitmap"), QStringLiteral("snap1r.BMP"));
    return findings;
}

const QStringList& LocalPageFiles() {
    static const QStringList files{
        // Main menu.
        QStringLiteral("单位简介.htm"),
        QStringLiteral("部门职能.htm"),
        // Procedure catalogue.
        QStringLiteral("受计生局委托审核办理二胎.htm"),
        QStringLiteral("救济金发放.htm"),
        QStringLiteral("受计生局委托办理《一胎服务卡》.htm"),
        QStringLiteral("办理《独生子女父母光荣证》.htm"),
        QStringLiteral("办理《流动人口婚育证明》.htm"),
        QStringLiteral("申请《再就业优惠证》.htm"),
        QStringLiteral("办理《再就业优惠证》初审.htm"),
        QStringLiteral("办理老年优惠证.htm"),
        QStringLiteral("救济对象确认.htm"),
        QStringLiteral("城镇居民最低生活保障金初审.htm"),
        QStringLiteral("部门内部人员调动.htm"),
        QStringLiteral("部门内部人员任职.htm"),
        QStringLiteral("部门内部人员免职.htm"),
        QStringLiteral("部门内部人员奖励.htm"),
        QStringLiteral("部门内部人员惩处.htm"),
        QStringLiteral("部门内部专业技术职务任职资格申报推荐.htm"),
        QStringLiteral("部门内部财务支配.htm"),
        QStringLiteral("部门内部物资采购分配.htm"),
        QStringLiteral("小额担保贷款项目审核推荐.htm"),
        QStringLiteral("民事纠纷调解.htm"),
        QStringLiteral("受理信访.htm"),
        // Department catalogue.
        QStringLiteral("jzm1.htm"),
        QStringLiteral("jzm2.htm"),
        QStringLiteral("jzm3.htm"),
        QStringLiteral("jzm4.htm"),
        QStringLiteral("jzm5.htm"),
        QStringLiteral("jzm6.htm"),
    };
    return files;
}

QList<DeploymentFinding> CheckLocalPages(const KioskSettings& settings) {
    QList<DeploymentFinding> findings;
    for (const QString& name : LocalPageFiles())
        findings << ContentFile(settings, QStringLiteral("page"), name);
    return findings;
}

std::optional<SettingsError> RootRefusal(bool runningAsRoot, const QByteArray& allowRoot) {
    if (!runningAsRoot || allowRoot == "1")
        return std::nullopt;
    return SettingsError{QString(),
                         QStringLiteral("refusing to run as root: the kiosk runs as its own "
                                        "unprivileged user (kiosk.service runs it as user "
                                        "kiosk); KIOSK_ALLOW_ROOT=1 allows root for development "
                                        "and tests only")};
}

SettingsResult LoadDeployment(const QString& settingsPath) {
    if (auto refusal = RootRefusal(geteuid() == 0, qgetenv("KIOSK_ALLOW_ROOT")))
        return *refusal;
    SettingsResult loaded = LoadKioskSettings(settingsPath);
    if (const auto* settings = std::get_if<KioskSettings>(&loaded)) {
        for (const DeploymentFinding& finding : CheckStartupFiles(*settings)) {
            if (!finding.Passed())
                return SettingsError{finding.key,
                                     finding.what + QLatin1String(": ") + finding.problem};
        }
    }
    return loaded;
}
