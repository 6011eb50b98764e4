-- Pay-component templates of a new company: basic pay, a bonus, sick pay, a
-- sickness benefit and a deduction.
INSERT INTO sl_WzorzecSkladnikaPlacowego (wsp_Id, wsp_Nazwa, wsp_PodstOpodatkowania, wsp_ZwolnienieZPodatku,
    wsp_PodstSklUbEmerRent, wsp_PodstSklUbChorWyp, wsp_PodstSklUbZdr, wsp_Naliczany, wsp_PoleWyplaty,
    wsp_PlatnyPracodawca)
  VALUES (1, N'Wynagrodzenie zasadnicze', 1, 1, 1, 1, 1, 1, 1, 1),
    (2, N'Premia uznaniowa', 1, 1, 1, 1, 1, 1, 6, 1),
    (3, N'Wynagrodzenie chorobowe', 1, 1, 0, 0, 1, 1, 8, 1),
    (4, N'Zasiłek chorobowy', 1, 0, 0, 0, 1, 1, 17, 0),
    (5, N'Potrącenie', 0, 0, 0, 0, 0, 0, 0, 1);
