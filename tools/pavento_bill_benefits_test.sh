#!/usr/bin/env bash
# pavento bill add settling time records: the benefit of a contractor sick
# in the month before the bill.
# usage: pavento_bill_benefits_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

# A contractor with voluntary sickness insurance, sick for ten days of the
# month before the bill (5-14 February 2024), the month settled into a
# mandate bill of 15 March with --months-back 1.
#
# By hand, after the law on cash benefits of social insurance in sickness
# and maternity (25.06.1999):
# - the right: voluntary sickness insurance gives it after 90 days without a
#   break (art. 4 sec. 1 item 2); insured from 1 October 2023, the first day
#   paid is 30 December 2023, so all ten days are paid;
# - the base: insured less than twelve months, the average monthly income
#   of the full calendar months of insurance, October to January; the
#   income of a contractor is the contribution base less the contributions
#   of pension 9.76 %, disability 1.5 % and sickness 2.45 % he pays:
#     6000.00 - (585.60 + 90.00 + 147.00) = 5177.40 (October, November)
#     3000.00 - (292.80 + 45.00 + 73.50) = 2588.70 (December, January)
#     (2 x 5177.40 + 2 x 2588.70) / 4 = 15532.20 / 4 = 3883.05
# - the benefit: 80 % of the base (art. 11 sec. 1) a month, a thirtieth of
#   it a day: 3883.05 x 80 % / 30 = 103.548, 103.55 a day, 1035.50 for ten.
# The bill reckons a thirtieth of the base first (15532.20 / 120 = 129.44)
# and 80 % of it a day (103.55): the same to the grosz.
run 0 "a contractor" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-04-04
sick=$(sed -n 's/^employee //p' "$work/out")
run 0 "her mandate" "$pavento" civil-contract add --db "$db" --employee "$sick" --kind mandate --from 2023-10-01 \
  --sickness
mandate=$(sed -n 's/^contract //p' "$work/out")
sql "UPDATE plb_UmowaCP SET ucp_DniOczekiwania = 90 WHERE ucp_Id = $mandate" > /dev/null
for bill in 2023-10-31:6000.00 2023-11-30:6000.00 2023-12-29:3000.00 2024-01-31:3000.00; do
  run 0 "the bill of ${bill%%:*}" "$pavento" bill add --db "$db" --contract "$mandate" --date "${bill%%:*}" \
    --amount "${bill##*:}"
done
run 0 "sick in February" "$pavento" absence add --db "$db" --employee "$sick" --from 2024-02-05 --to 2024-02-14 \
  --kind sickness
run 0 "the sick month settled" "$pavento" bill add --db "$db" --contract "$mandate" --date 2024-03-15 \
  --amount 2000.00 --settle time-records --months-back 1
is_money ru_ZasilekChorobowy 1035.50; is_money ru_ZasilekMacierzynski 0.00; is_money ru_ZasilekOpiekunczy 0.00
is_money ru_SwiadczenieRehab 0.00
# The benefit pays no contributions: the sickness contribution is 2.45 % of 2000.00.
is_money ru_ZUSChorPrac 49.00
sick_bill=$(sed -n 's/^bill //p' "$work/out")
run 0 "its month" sql "SELECT ru_ECPMiesiac, ru_RozliczaECP FROM plb_RachunekDoUmowyCP WHERE ru_Id = $sick_bill"
has out "2024-02-01"
run 0 "the month marked" sql "SELECT ecpb_Od, ecpb_Do FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 1 AND ecpb_IdObiektu = $sick_bill"
has out "2024-02-29"
run 0 "settled once" "$pavento" bill add --db "$db" --contract "$mandate" --date 2024-03-20 --amount 100.00 \
  --settle time-records --months-back 1
is_money ru_ZasilekChorobowy 0.00
finish "pavento bill benefits: all checks passed"
