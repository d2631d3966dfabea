# Puts each recording of the voice library into a sentence in which it stands
# as it stands in an announcement, so that the synthesiser says it with the
# sounds it has there; the word is then cut out of that sentence.
# Reads NAME<tab>WORDS lines, prints NAME<tab>SENTENCE<tab>FIRST<tab>COUNT:
# the word's own words are COUNT words from the FIRST (counted from 1).
#   awk -F '\t' -f carriers.awk phrases.tsv

function carrier(before, after) {
    n = split($2, own, " ")
    first = split(before, ignored, " ") + 1
    printf "%s\t%s\t%d\t%d\n", $1, before (before == "" ? "" : " ") $2 (after == "" ? "" : " ") after, first, n
}

# An hour word follows «сейчас» and comes before the word for hours.
function hour_word(n) {
    return n == 1 ? "час" : n >= 2 && n <= 4 ? "часа" : "часов"
}

{
    if ($1 == "today")
        carrier("", "понедельник")
    else if ($1 == "now")
        carrier("", "пять часов")
    else if ($1 ~ /^c[0-9]+$/ && substr($1, 2) + 0 <= 20)
        carrier("сейчас", hour_word(substr($1, 2) + 0))
    # Tens of minutes come after the word for hours.
    else if ($1 ~ /^c[0-9]+$/)
        carrier("пять часов", "минут")
    else if ($1 == "c1f")
        carrier("пять часов", "минута")
    else if ($1 == "c2f")
        carrier("пять часов", "минуты")
    else if ($1 == "chas")
        carrier("сейчас один", "десять минут")
    else if ($1 == "chasa")
        carrier("сейчас два", "десять минут")
    else if ($1 == "chasov")
        carrier("сейчас пять", "десять минут")
    else if ($1 == "minuta")
        carrier("пять часов одна", "")
    else if ($1 == "minuti")
        carrier("пять часов две", "")
    else if ($1 == "minut")
        carrier("пять часов десять", "")
    else if ($1 ~ /^d[1-7]$/)
        carrier("сегодня", "первое января")
    else if ($1 ~ /^c[0-9]+d$/)
        carrier("понедельник", "января")
    else if ($1 ~ /^m[01][0-9]$/)
        carrier("первое", "две тысячи шестого года")
    else if ($1 ~ /^y[0-9]+$/)
        carrier("первое января", "")
    # A name with no place in an announcement is said on its own.
    else
        carrier("", "")
}
