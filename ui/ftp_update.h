// ftp_update.h - Help > Update: uploads the local file "1.txt" to the configured FTP server.
//
// The server comes from the setting "update/server" (QSettings of the
// program) or, when that is empty, from the environment variable
// ZOR_UPDATE_SERVER: a host name, optionally with a port, or a whole
// "ftp://user:password@host:port/dir/" address. With no server configured
// nothing happens. The transfer connects (port 21 unless given, active
// mode), uploads "1.txt" from the working folder under the remote name
// "1.txt" and disconnects. Nothing is reported to the person either way.
#pragma once

#include <QString>

namespace zor {

enum class FtpUpdateResult { NotConfigured, NoLocalFile, Failed, Uploaded };

// The configured server address, empty when there is none.
QString configuredUpdateServer();

// "host" -> "ftp://host/1.txt"; an address with a scheme keeps it and gets
// "1.txt" behind its path.
QString updateUploadUrl(const QString& server);

// The transfer itself; blocks until it ends or times out.
FtpUpdateResult uploadUpdateFile(const QString& server, const QString& localFile);

// Update1Click's work: runs the upload away from the user-interface thread,
// so a slow server never freezes the window, and forgets the result.
void startUpdateUpload();

}  // namespace zor
