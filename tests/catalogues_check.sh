#!/usr/bin/env bash
# Every user-visible text of the sources, the desktop entries and the metainfo must be in the
# catalogues, translated for French, German and Dutch. Fails with the list of texts that are missing or untranslated.
set -euo pipefail
src="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$src" && find src -name '*.cpp' -o -name '*.h' | sort) > "$tmp/files"
(cd "$src" && xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=wxTRANSLATE \
  --keyword=wxPLURAL:1,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --no-location --sort-output \
  -f "$tmp/files" -o "$tmp/sources.pot")
(cd "$src" && xgettext --from-code=UTF-8 --language=Desktop --no-location -o "$tmp/desktop.pot" \
  resources/desktop/*.desktop.in)
(cd "$src" && xgettext --from-code=UTF-8 --its=/usr/share/gettext/its/metainfo.its --no-location \
  -o "$tmp/metainfo.pot" resources/desktop/*.metainfo.xml.in)
sed -i 's/charset=CHARSET/charset=UTF-8/' "$tmp"/*.pot
msgcat --use-first --sort-output -o "$tmp/current.pot" "$tmp/sources.pot" "$tmp/desktop.pot" "$tmp/metainfo.pot"
status=0
for lang in fr de nl; do
  po="$src/resources/po/$lang.po"
  # Texts of the sources that the catalogue lacks or leaves untranslated.
  msgmerge --quiet --no-fuzzy-matching -o "$tmp/$lang.po" "$po" "$tmp/current.pot"
  missing="$(msgattrib --untranslated --no-obsolete "$tmp/$lang.po" | grep -c '^msgid ' || true)"
  fuzzy="$(msgattrib --only-fuzzy --no-obsolete "$tmp/$lang.po" | grep -c '^msgid ' || true)"
  if [ "$missing" -gt 1 ] || [ "$fuzzy" -gt 0 ]; then
    echo "$lang: untranslated or new texts:"
    msgattrib --untranslated --no-obsolete "$tmp/$lang.po" | grep '^msgid ' | tail -n +2
    status=1
  fi
  msgfmt --check-format -o /dev/null "$po" || status=1
done
[ "$status" -eq 0 ] && echo "catalogues: every text translated in fr, de, nl"
exit "$status"
