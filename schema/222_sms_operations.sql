-- The host operation "Stan konta SMS": the SMS account-state command,
-- started by its ProgID.
INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ, uio_Nazwa, uio_ProgId)
  VALUES (16580, N'Stan_konta_SMS', 2, N'Stan konta SMS', N'Nimbex.CoSMSStatusCmd.1');
