#!/usr/bin/env bash
# Extracts every translatable text of the sources into resources/po/corvane.pot and merges
# it into each language's catalogue. Run after adding or changing user-visible texts.
set -euo pipefail
cd "$(dirname "$0")/.."
find src -name '*.cpp' -o -name '*.h' | sort > /tmp/corvane-pot-files.$$
xgettext --from-code=UTF-8 --language=C++ --c++ --keyword=_ --keyword=wxTRANSLATE \
  --keyword=wxPLURAL:1,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --add-comments=TRANSLATORS \
  --package-name=corvane --no-location --sort-output \
  -f /tmp/corvane-pot-files.$$ -o resources/po/corvane.pot
rm -f /tmp/corvane-pot-files.$$
for po in resources/po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-location --sort-output "$po" resources/po/corvane.pot
done
for po in resources/po/*.po; do
  echo "$po: $(msgfmt --statistics -o /dev/null "$po" 2>&1)"
done
