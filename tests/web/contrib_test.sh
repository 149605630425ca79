#!/usr/bin/env bash
# The serving recipes in contrib/ as their programs read them: nginx takes
# the site (with a throw-away certificate in place of the real one) and
# systemd takes the unit (with the built program in place of the
# installed one). Usage: contrib_test.sh SOURCE_DIR VESK   (exit 77: skipped)
set -euo pipefail
src=${1:?usage: contrib_test.sh SOURCE_DIR VESK}
vesk=${2:?usage: contrib_test.sh SOURCE_DIR VESK}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checked=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if command -v nginx >/dev/null && command -v openssl >/dev/null; then
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=mag.example.net -days 1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  sed -e "s|/etc/letsencrypt/live/mag.example.net/fullchain.pem|$work/cert.pem|" \
      -e "s|/etc/letsencrypt/live/mag.example.net/privkey.pem|$work/key.pem|" \
      "$src/contrib/nginx/vesk-web.conf" >"$work/site.conf"
  mkdir -p "$work/logs"
  cat >"$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/logs/error.log;
events {}
http {
    access_log off;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    include $work/site.conf;
}
CONF
  if ! out=$(nginx -t -q -p "$work" -e "$work/logs/error.log" -c "$work/nginx.conf" 2>&1); then
    fail "nginx refuses contrib/nginx/vesk-web.conf: $out"
  fi
  grep -q 'proxy_set_header Upgrade \$http_upgrade' "$src/contrib/nginx/vesk-web.conf" ||
    fail "the site does not pass the WebSocket upgrade on"
  checked=$((checked + 1))
else
  echo "nginx not checked: nginx or openssl is missing"
fi

if command -v systemd-analyze >/dev/null; then
  sed "s|/usr/bin/vesk|$vesk|" "$src/contrib/systemd/vesk-web.service" >"$work/vesk-web.service"
  if ! out=$(systemd-analyze verify "$work/vesk-web.service" 2>&1); then
    fail "systemd-analyze refuses contrib/systemd/vesk-web.service: $out"
  fi
  grep -qx 'User=vesk' "$src/contrib/systemd/vesk-web.service" || fail "the unit does not run as the account vesk"
  checked=$((checked + 1))
else
  echo "systemd unit not checked: systemd-analyze is missing"
fi

[ "$checked" -gt 0 ] || { echo "SKIP: neither nginx nor systemd-analyze is here"; exit 77; }
[ "$failures" -eq 0 ] || exit 1
echo "contrib recipes: $checked checked"
