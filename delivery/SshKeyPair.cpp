#include "delivery/SshKeyPair.h"

#include "platform/SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar {

namespace {

const QByteArray kMagic("openssh-key-v1", 15); // with its terminating zero
const QByteArray kBegin("-----BEGIN OPENSSH PRIVATE KEY-----");
const QByteArray kEnd("-----END OPENSSH PRIVATE KEY-----");
const QByteArray kType("ssh-ed25519");

void putU32(QByteArray& out, quint32 v)
{
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void putString(QByteArray& out, const QByteArray& s)
{
    putU32(out, quint32(s.size()));
    out += s;
}

// Reads the SSH wire form (big-endian lengths) without ever reading past
// the end.
class Reader
{
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
    {
    }
    bool u32(quint32& v)
    {
        if (m_data.size() - m_pos < 4)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        v = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
        m_pos += 4;
        return true;
    }
    bool string(QByteArray& s)
    {
        quint32 n = 0;
        if (!u32(n) || qint64(n) > m_data.size() - m_pos)
            return false;
        s = m_data.mid(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return true;
    }
    bool skip(const QByteArray& expected)
    {
        if (m_data.mid(m_pos, expected.size()) != expected)
            return false;
        m_pos += expected.size();
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Writes bytes to a new file (mode 0600) and links it under the final name,
// which must not exist yet; the temporary name is removed either way.
bool writeNew(const QString& path, const QByteArray& bytes, QString& error)
{
    const QByteArray final = QFile::encodeName(path);
    const QByteArray temp = final + ".tmp-" + QByteArray::number(::getpid());
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errnoText();
        return false;
    }
    qsizetype done = 0;
    bool ok = ::fchmod(fd, 0600) == 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        error = errnoText();
    if (::close(fd) != 0 && ok) {
        error = errnoText();
        ok = false;
    }
    if (ok && ::link(temp.constData(), final.constData()) != 0) {
        error = errno == EEXIST ? QStringLiteral("már létezik") : errnoText();
        ok = false;
    }
    ::unlink(temp.constData());
    return ok;
}

QString publicLine(const QByteArray& blob, const QString& comment)
{
    QString line = QString::fromLatin1(kType) + QLatin1Char(' ') + QString::fromLatin1(blob.toBase64());
    if (!comment.isEmpty())
        line += QLatin1Char(' ') + comment;
    return line;
}

} // namespace

QString defaultLabKeyPath()
{
    return QFileInfo(SettingsStore::defaultDatabasePath()).absolutePath() + QStringLiteral("/labor_ed25519");
}

KeyPairResult makeKeyPair(const QString& privateKeyPath, const QString& comment)
{
    KeyPairResult result;
    auto fail = [&result](const QString& why) {
        result.error = QStringLiteral("A kulcspár nem készült el: %1").arg(why);
        return result;
    };
    if (QFileInfo::exists(privateKeyPath) || QFileInfo(privateKeyPath).isSymLink())
        return fail(
            QStringLiteral("a kulcsfájl már létezik (%1); a labor a meglévő kulcsot ismeri.").arg(privateKeyPath));
    const QString folder = QFileInfo(privateKeyPath).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)
            || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return fail(QStringLiteral("a mappa nem hozható létre (%1).").arg(folder));
    }

    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        return fail(QStringLiteral("a kulcs előállítása nem sikerült."));
    unsigned char seed[32];
    unsigned char pub[32];
    size_t seedLen = sizeof seed;
    size_t pubLen = sizeof pub;
    const bool raw = EVP_PKEY_get_raw_private_key(key, seed, &seedLen) == 1
        && EVP_PKEY_get_raw_public_key(key, pub, &pubLen) == 1 && seedLen == 32 && pubLen == 32;
    EVP_PKEY_free(key);
    quint32 check = 0;
    if (!raw || RAND_bytes(reinterpret_cast<unsigned char*>(&check), sizeof check) != 1)
        return fail(QStringLiteral("a kulcs előállítása nem sikerült."));

    const QByteArray pubBytes(reinterpret_cast<const char*>(pub), 32);
    QByteArray blob;
    putString(blob, kType);
    putString(blob, pubBytes);

    // OpenSSH's own format, unencrypted: what ssh, sftp and libssh2 read.
    QByteArray secret;
    putU32(secret, check);
    putU32(secret, check);
    putString(secret, kType);
    putString(secret, pubBytes);
    putString(secret, QByteArray(reinterpret_cast<const char*>(seed), 32) + pubBytes);
    putString(secret, comment.toUtf8());
    for (char pad = 1; secret.size() % 8 != 0; ++pad)
        secret += pad;
    OPENSSL_cleanse(seed, sizeof seed);

    QByteArray body = kMagic;
    putString(body, "none");
    putString(body, "none");
    putString(body, {});
    putU32(body, 1);
    putString(body, blob);
    putString(body, secret);
    secret.fill('\0');

    QByteArray text = kBegin + '\n';
    const QByteArray encoded = body.toBase64();
    body.fill('\0');
    for (qsizetype i = 0; i < encoded.size(); i += 70)
        text += encoded.mid(i, 70) + '\n';
    text += kEnd + '\n';

    QString error;
    const bool written = writeNew(privateKeyPath, text, error);
    text.fill('\0');
    if (!written)
        return fail(QStringLiteral("%1: %2").arg(privateKeyPath, error));
    result.publicKey = publicLine(blob, comment);
    if (!writeNew(privateKeyPath + QStringLiteral(".pub"), result.publicKey.toUtf8() + '\n', error)) {
        ::unlink(QFile::encodeName(privateKeyPath).constData());
        result.publicKey.clear();
        return fail(QStringLiteral("%1.pub: %2").arg(privateKeyPath, error));
    }
    result.ok = true;
    return result;
}

KeyPairResult publicKeyOf(const QString& privateKeyPath)
{
    KeyPairResult result;
    QFile file(privateKeyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("A kulcsfájl nem olvasható: %1 (%2)").arg(privateKeyPath, file.errorString());
        return result;
    }
    const QByteArray text = file.read(64 * 1024);
    const qsizetype begin = text.indexOf(kBegin);
    const qsizetype end = text.indexOf(kEnd);
    QByteArray blob;
    QByteArray type;
    if (begin >= 0 && end > begin) {
        const QByteArray body = QByteArray::fromBase64(text.mid(begin + kBegin.size(), end - begin - kBegin.size()));
        Reader r(body);
        QByteArray cipher, kdf, options;
        quint32 keys = 0;
        if (r.skip(kMagic) && r.string(cipher) && r.string(kdf) && r.string(options) && r.u32(keys) && keys >= 1
            && r.string(blob)) {
            Reader b(blob);
            QByteArray pub;
            if (!b.string(type) || !b.string(pub))
                type.clear();
        }
    }
    if (type.isEmpty()) {
        result.error = QStringLiteral("A fájl nem OpenSSH formátumú titkos kulcs: %1").arg(privateKeyPath);
        return result;
    }
    result.ok = true;
    result.publicKey = QString::fromLatin1(type) + QLatin1Char(' ') + QString::fromLatin1(blob.toBase64());
    return result;
}

} // namespace pelmar
