update t set a = ':not' /* :no */ -- :none
, b = ":q""" , c = :c