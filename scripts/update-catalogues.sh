#!/usr/bin/env bash
# Extracts every translatable text of the sources, the desktop entries and the metainfo into
# resources/po/corvane.pot and merges it into each language's catalogue. Run after adding or
# changing user-visible texts.
set -euo pipefail
cd "$(dirname "$0")/.."
find src -name '*.cpp' -o -name '*.h' | sort > /tmp/corvane-pot-files.$$
xgettext --from-code=UTF-8 --language=C++ --c++ --keyword=_ --keyword=wxTRANSLATE \
  --keyword=wxPLURAL:1,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --add-comments=TRANSLATORS \
  --package-name=corvane --no-location --sort-output \
  -f /tmp/corvane-pot-files.$$ -o /tmp/corvane-pot-sources.$$
xgettext --from-code=UTF-8 --language=Desktop --no-location -o /tmp/corvane-pot-desktop.$$ \
  resources/desktop/*.desktop.in
xgettext --from-code=UTF-8 --its=/usr/share/gettext/its/metainfo.its --no-location \
  -o /tmp/corvane-pot-metainfo.$$ resources/desktop/*.metainfo.xml.in
sed -i 's/charset=CHARSET/charset=UTF-8/' /tmp/corvane-pot-*.$$
msgcat --use-first --no-location --sort-output -o resources/po/corvane.pot \
  /tmp/corvane-pot-sources.$$ /tmp/corvane-pot-desktop.$$ /tmp/corvane-pot-metainfo.$$
rm -f /tmp/corvane-pot-files.$$ /tmp/corvane-pot-sources.$$ /tmp/corvane-pot-desktop.$$ /tmp/corvane-pot-metainfo.$$
for po in resources/po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-location --sort-output "$po" resources/po/corvane.pot
done
for po in resources/po/*.po; do
  echo "$po: $(msgfmt --statistics -o /dev/null "$po" 2>&1)"
done
