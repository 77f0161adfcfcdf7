#!/usr/bin/env bash
# The Prometheus, Alertmanager and Grafana examples that talvomon-headless ships, checked with
# the tools of the stack itself: the scrape configuration and alert rules by promtool, what the
# rules fire by promtool's rule tests, the route by amtool, the dashboard as JSON whose every
# panel queries Prometheus. Skipped, with the reason, when a tool is missing.
set -uo pipefail
source=$1
examples=$source/packaging/prometheus
tests=$source/packaging/tests/prometheus

for tool in promtool amtool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/packages.txt lists its package)"
    exit 77
  fi
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

promtool check config "$examples/prometheus.yml" || fail "promtool check config prometheus.yml"
promtool check rules "$examples/talvo-alerts.yml" || fail "promtool check rules talvo-alerts.yml"
promtool test rules "$tests/talvo-alerts.test.yml" || fail "promtool test rules (what the rules fire)"
amtool check-config "$examples/alertmanager.yml" || fail "amtool check-config alertmanager.yml"
python3 - "$examples/grafana-talvo-campus.json" <<'PY' || fail "the Grafana dashboard"
import json, sys
dashboard = json.load(open(sys.argv[1], encoding="utf-8"))
problems = []
queries = 0
for panel in dashboard["panels"]:
    if panel["type"] == "row":
        continue
    if panel.get("datasource", {}).get("uid") != "${datasource}":
        problems.append(f'{panel["title"]}: not on the chosen data source')
    for target in panel.get("targets", []):
        if not target.get("expr"):
            problems.append(f'{panel["title"]}: a query without an expression')
        queries += 1
names = [v["name"] for v in dashboard["templating"]["list"]]
if names != ["datasource", "tab"]:
    problems.append(f"variables {names}")
if queries < 10:
    problems.append(f"only {queries} queries")
for p in problems:
    print("dashboard:", p)
sys.exit(1 if problems else 0)
PY

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "examples checked"
