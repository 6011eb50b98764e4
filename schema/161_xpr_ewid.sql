-- The search index of employees: the entries an employee is found by (its
-- surname then first name, first name then surname, PESEL and NIP), each
-- with the employee's id.
CREATE VIEW xpr_Ewid AS
  SELECT pr_Id AS prx_IdSource, pr_Nazwisko + ' ' + pr_Imie AS prx_Entry FROM pr_Pracownik
  UNION ALL SELECT pr_Id, pr_Imie + ' ' + pr_Nazwisko FROM pr_Pracownik
  UNION ALL SELECT pr_Id, pr_PESEL FROM pr_Pracownik WHERE pr_PESEL IS NOT NULL
  UNION ALL SELECT pr_Id, pr_NIP FROM pr_Pracownik WHERE pr_NIP IS NOT NULL;
