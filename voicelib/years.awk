# Spells the years first..last as the voice library says them: the year as
# an ordinal in the genitive, then "года" ("две тысячи шестого года").
# Prints one line per year: the file name (y and four digits), a tab, the words.
#   awk -v first=2000 -v last=2100 -f years.awk

BEGIN {
    if (first !~ /^[0-9]+$/ || last !~ /^[0-9]+$/ || first + 0 < 1000 || last + 0 > 9999 || first + 0 > last + 0) {
        print "years.awk: need 1000 <= first <= last <= 9999, got first=" first " last=" last > "/dev/stderr"
        exit 2
    }

    split("первого второго третьего четвёртого пятого шестого седьмого восьмого девятого", unit_ordinal, " ")
    split("одиннадцатого двенадцатого тринадцатого четырнадцатого пятнадцатого шестнадцатого семнадцатого восемнадцатого девятнадцатого", teen_ordinal, " ")
    split("десять двадцать тридцать сорок пятьдесят шестьдесят семьдесят восемьдесят девяносто", ten_cardinal, " ")
    split("десятого двадцатого тридцатого сорокового пятидесятого шестидесятого семидесятого восьмидесятого девяностого", ten_ordinal, " ")
    split("сто двести триста четыреста пятьсот шестьсот семьсот восемьсот девятьсот", hundred_cardinal, " ")
    split("сотого двухсотого трёхсотого четырёхсотого пятисотого шестисотого семисотого восьмисотого девятисотого", hundred_ordinal, " ")
    split("тысяча|две тысячи|три тысячи|четыре тысячи|пять тысяч|шесть тысяч|семь тысяч|восемь тысяч|девять тысяч", thousand_cardinal, "|")
    split("тысячного двухтысячного трёхтысячного четырёхтысячного пятитысячного шеститысячного семитысячного восьмитысячного девятитысячного", thousand_ordinal, " ")

    for (year = first + 0; year <= last + 0; year++)
        printf "y%04d\t%s года\n", year, year_ordinal(year)
}

# 1..99 as a genitive ordinal: "шестого", "одиннадцатого", "сорокового", "двадцать шестого".
function below_hundred_ordinal(n,    tens, units) {
    tens = int(n / 10); units = n % 10
    if (tens == 1 && units > 0) return teen_ordinal[units]
    if (units == 0) return ten_ordinal[tens]
    if (tens == 0) return unit_ordinal[units]
    return ten_cardinal[tens] " " unit_ordinal[units]
}

# Only the last word of the number takes the ordinal ending; "2000" and "2100"
# have no lower part, so the thousands or the hundreds carry it.
function year_ordinal(y,    thousands, hundreds, rest, words) {
    thousands = int(y / 1000); hundreds = int(y / 100) % 10; rest = y % 100
    if (hundreds == 0 && rest == 0) return thousand_ordinal[thousands]
    words = thousand_cardinal[thousands]
    if (rest == 0) return words " " hundred_ordinal[hundreds]
    if (hundreds > 0) words = words " " hundred_cardinal[hundreds]
    return words " " below_hundred_ordinal(rest)
}
