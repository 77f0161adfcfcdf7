#!/usr/bin/env bash
# Debian's Apache with mod_php serving the shared-project server over HTTPS on loopback, from
# the Apache example the package ships, for tests: its configuration, certificates, pid file
# and logs in one folder, no system service touched.
#
#   apache-https.sh missing
#       Prints what this machine lacks (apache2, mod_php, mod_ssl, openssl) and fails; prints
#       nothing and succeeds when all is there.
#   apache-https.sh prepare DIR PORT SITE WWW CONFIG [EXTRA]
#       DIR     an empty folder, made readable to the server's user
#       PORT    the port on 127.0.0.1
#       SITE    the example virtual host (packaging/server/apache.conf, or the installed copy)
#       WWW     the web root holding index.php
#       CONFIG  the server's settings file (TALVO_SERVER_CONFIG)
#       EXTRA   further configuration appended; @PORT@ and @TLS@ (the certificate folder)
#               are replaced in it
#       Writes DIR/tls/ca.pem (a certificate authority made for this run), the server's
#       certificate for IP 127.0.0.1 (tls/server.pem, tls/server.key), one for the name
#       files.example.org only (tls/other.pem, tls/other.key), and DIR/httpd.conf.
#   apache-https.sh run DIR
#       Runs Apache in the foreground as this process (exec), so that its caller stops it by
#       this process id. Run as root, it runs as the user "nobody" instead, and DIR is given
#       to that user by prepare.
set -euo pipefail

modules=/usr/lib/apache2/modules
apache=$(command -v apache2 || echo /usr/sbin/apache2)

php_module() { ls "$modules"/libphp*.so 2>/dev/null | head -1; }

missing() {
  local lacks=()
  [ -x "$apache" ] || lacks+=("apache2")
  [ -n "$(php_module)" ] || lacks+=("libapache2-mod-php")
  [ -f "$modules/mod_ssl.so" ] || lacks+=("mod_ssl (apache2)")
  command -v openssl >/dev/null || lacks+=("openssl")
  if [ ${#lacks[@]} -gt 0 ]; then
    echo "missing: ${lacks[*]}"
    return 1
  fi
}

# A certificate signed by the run's authority: make_cert NAME SUBJECT ALTNAMES
make_cert() {
  local tls=$1/tls name=$2 subject=$3 alt=$4
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$tls/$name.key" -out "$tls/$name.csr" -subj "$subject" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' \
    "$alt" >"$tls/$name.ext"
  openssl x509 -req -in "$tls/$name.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -days 2 -extfile "$tls/$name.ext" -out "$tls/$name.pem" 2>/dev/null
}

# The example's virtual host with its addresses, paths and certificates made local. Each
# directive must be found, so that a changed example fails here instead of running untested.
local_site() {
  local site=$1 dir=$2 port=$3 www=$4 config=$5
  local out=$dir/site.conf
  sed -e "s|^\(\s*\)<VirtualHost [^>]*>|\1<VirtualHost 127.0.0.1:$port>|" \
      -e "s|^\(\s*\)ServerName .*|\1ServerName 127.0.0.1|" \
      -e "s|^\(\s*\)DocumentRoot .*|\1DocumentRoot $www|" \
      -e "s|^\(\s*\)<Directory [^>]*>|\1<Directory $www>|" \
      -e "s|^\(\s*\)SSLCertificateFile .*|\1SSLCertificateFile $dir/tls/server.pem|" \
      -e "s|^\(\s*\)SSLCertificateKeyFile .*|\1SSLCertificateKeyFile $dir/tls/server.key|" \
      -e "s|^\(\s*\)SetEnv TALVO_SERVER_CONFIG .*|\1SetEnv TALVO_SERVER_CONFIG $config|" \
      "$site" >"$out"
  local expect
  for expect in "<VirtualHost 127.0.0.1:$port>" "DocumentRoot $www" "<Directory $www>" \
      "SSLCertificateFile $dir/tls/server.pem" "SetEnv TALVO_SERVER_CONFIG $config" "SSLEngine on"; do
    grep -qF "$expect" "$out" || { echo "the example $site has no line for: $expect" >&2; return 1; }
  done
}

prepare() {
  local dir=$1 port=$2 site=$3 www=$4 config=$5 extra=${6:-}
  missing >&2 || return 1
  mkdir -p "$dir/tls" "$dir/logs" "$dir/run"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -keyout "$dir/tls/ca.key" -out "$dir/tls/ca.pem" -subj "/CN=Talvo test authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  make_cert "$dir" server "/CN=127.0.0.1" "IP:127.0.0.1"
  make_cert "$dir" other "/CN=files.example.org" "DNS:files.example.org"
  local_site "$site" "$dir" "$port" "$www" "$config"

  {
    echo "# Written by apache-https.sh for one test run."
    echo "ServerRoot $dir"
    echo "ServerName 127.0.0.1"
    echo "PidFile $dir/run/apache2.pid"
    echo "DefaultRuntimeDir $dir/run"
    echo "ErrorLog $dir/logs/error.log"
    echo "LogLevel warn"
    echo "LogFormat \"%A %h %r %>s %b\" plain"
    echo "CustomLog $dir/logs/access.log plain"
    echo "Listen 127.0.0.1:$port"
    echo "StartServers 1"
    echo "MinSpareServers 1"
    echo "MaxSpareServers 4"
    for module in mpm_prefork authz_core dir env alias ssl socache_shmcb; do
      echo "LoadModule ${module}_module $modules/mod_$module.so"
    done
    echo "LoadModule php_module $(php_module)"
    echo "<FilesMatch \"\\.php\$\">"
    echo "    SetHandler application/x-httpd-php"
    echo "</FilesMatch>"
    echo "SSLSessionCache shmcb:$dir/run/ssl_scache(512000)"
    echo "Include $dir/site.conf"
    if [ -n "$extra" ]; then
      sed -e "s|@PORT@|$port|g" -e "s|@TLS@|$dir/tls|g" "$extra"
    fi
  } >"$dir/httpd.conf"

  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
  fi
  "$apache" -t -f "$dir/httpd.conf" 2>&1 | grep -v '^Syntax OK$' >&2 || true
  "$apache" -t -f "$dir/httpd.conf" >/dev/null 2>&1
}

# Apache in the foreground stays in its caller's process group, and when it stops it sends
# SIGTERM to that whole group: every other Apache a parallel test started there would stop
# with it. setsid gives it a session and group of its own (it forks only when this process
# leads a group, which a test's child does not, so the caller's process id stays Apache's).
run() {
  local dir=$1
  if [ "$(id -u)" -eq 0 ]; then
    exec setsid setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$apache" -f "$dir/httpd.conf" -DFOREGROUND
  fi
  exec setsid "$apache" -f "$dir/httpd.conf" -DFOREGROUND
}

command=${1:-}
shift || true
case "$command" in
  missing) missing ;;
  prepare) [ $# -ge 5 ] || { echo "usage: $0 prepare DIR PORT SITE WWW CONFIG [EXTRA]" >&2; exit 2; }; prepare "$@" ;;
  run) [ $# -eq 1 ] || { echo "usage: $0 run DIR" >&2; exit 2; }; run "$1" ;;
  *) echo "usage: $0 missing | prepare DIR PORT SITE WWW CONFIG [EXTRA] | run DIR" >&2; exit 2 ;;
esac
